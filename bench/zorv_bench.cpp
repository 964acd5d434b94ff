// Whole-command entry points of the engine for benchmarks:
//   zorv-bench download URL FILE     download with the progress line built as the launcher does
//   zorv-bench extract ARCHIVE DIR   install a 7z archive into DIR
//   zorv-bench cancel URL FILE N     N times: start a download the server stalls, cancel it once
//                                    bytes arrived, print how long the cancel took (ms)
//   zorv-bench limit RATE SECONDS URL DIR [N]
//                                    N transfers at once (default 2; an archive download, then a
//                                    ranged read, in turn) under one speed limit RATE (curl's
//                                    units) for SECONDS; prints the total's average against the
//                                    limit, the spread of whole seconds, and the progress line's
//                                    speed readings
//   zorv-bench manifest FILE         parse FILE as a delivery manifest: entries or the refusal
//   zorv-bench plan MANIFEST DIR     parse a delivery manifest, then plan the update of DIR to
//                                    it; prints the time of each
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "delivery/delivery_plan.h"
#include "delivery/manifest.h"
#include "download/archive_download.h"
#include "download/http_transfer.h"
#include "download/rate_limit.h"
#include "flow/progress_line.h"
#include "flow/speed_meter.h"
#include "install/archive_extract.h"

namespace {
using Clock = std::chrono::steady_clock;

// Runs one download while building the progress line on every onProgress call, so the cost of that
// text is part of the run. Only the number of lines and their summed length are reported; the text
// itself is dropped. Returns 0 unless DownloadToFile throws, which main turns into exit code 1.
int Download(const char* url, const char* file) {
    // Stays zero for the whole call, so the download ends by finishing or by an exception.
    std::atomic<int> cancel{0};
    std::uint64_t size = 0;
    std::size_t lines = 0, chars = 0;
    const auto start = Clock::now();
    DownloadEvents events;
    // Until the size is reported, ProgressLine is given 0 as the total.
    events.onSize = [&](std::uint64_t s) { size = s; };
    events.onProgress = [&](std::uint64_t done) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
        chars += ProgressLine(u"bench.7z", done, size, elapsed.count()).size();
        ++lines;
    };
    DownloadToFile(url, file, "zorv-bench", cancel, events);
    std::fprintf(stderr, "%zu progress lines (%zu characters)\n", lines, chars);
    return 0;
}

// A refused or damaged archive surfaces as an exception, which main prints before exiting with 1.
int Extract(const char* archive, const char* dir) {
    ExtractArchive(archive, dir);
    return 0;
}

// Measures the time from the cancel request to the return of DownloadToFile. The download runs on
// this thread while a second thread waits for the first onProgress call, lets 200 ms pass and then
// cancels. Both flags are made anew in each run, so one run's cancel cannot end the next.
int Cancel(const char* url, const char* file, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::atomic<int> cancel{0};
        std::atomic<bool> started{false};
        DownloadEvents events;
        events.onProgress = [&](std::uint64_t) { started = true; };
        // A plain value shared by two threads: the canceller writes it, and it is read below only
        // after join(), which orders the two.
        Clock::time_point cancelledAt;
        std::thread canceller([&] {
            while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the stall
            // Stamped before the flag is raised, so the latency covers the flag, the wake and the
            // transfer's way out.
            cancelledAt = Clock::now();
            cancel = 1;
            // Must follow the store to cancel: a transfer woken first would still see zero and
            // could go back to waiting.
            WakeActiveDownload();
        });
        DownloadToFile(url, file, "zorv-bench", cancel, events);
        // Taken before join(), so the end of the canceller thread is not counted.
        const auto returned = Clock::now();
        canceller.join();
        ms.push_back(std::chrono::duration<double, std::milli>(returned - cancelledAt).count());
    }
    // Sorting makes the front the minimum and the back the maximum. With an even number of runs
    // the median printed is the upper of the two middle values: for 4 runs, index 2.
    std::sort(ms.begin(), ms.end());
    std::printf("cancel latency over %d runs: min %.3f ms, median %.3f ms, max %.3f ms\n", runs,
                ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
// Counts every byte of an archive download as it arrives.
class CountingObserver : public ByteObserver {
public:
    // Keeps a reference, so the counter must outlive the observer; in Limit it is an element of
    // `each`, which lives until the threads are joined.
    explicit CountingObserver(std::atomic<std::uint64_t>& total) : total_(total) {}
    // Bytes counted before a restart stay in the total, which stands for traffic received and not
    // for the length of the file.
    void Restart() override {}
    // The add is atomic because Limit's main thread sums the counters while transfers run.
    void Bytes(const void*, std::size_t size) override { total_ += size; }

private:
    std::atomic<std::uint64_t>& total_;
};

// Each thread repeats its own kind of transfer until cancel is set, while the calling thread
// samples the summed counters once a second. After the last sample it stops and joins the threads,
// then prints the figures.
int Limit(const char* rateText, double seconds, const std::string& url, const std::string& dir,
          int transfers) {
    const std::optional<std::uint64_t> rate = ParseRate(rateText);
    // Zero is refused along with unreadable text, since the percentages below divide by the rate.
    if (!rate || *rate == 0) throw std::runtime_error(std::string("not a rate: ") + rateText);
    // Set before any thread starts, so no transfer begins ahead of the limit.
    SetDownloadRateLimit(*rate);
    std::atomic<int> cancel{0};
    // Sized once and never grown: atomics cannot be moved, and the threads hold references to the
    // elements.
    std::vector<std::atomic<std::uint64_t>> each(transfers);
    // The counters are read one after another, not as one snapshot. As they only grow, a later sum
    // is never smaller than an earlier one, and `now - last` below cannot wrap.
    auto total = [&] {
        std::uint64_t sum = 0;
        for (const auto& n : each) sum += n.load();
        return sum;
    };
    std::vector<double> readings;  // the progress line's speed, after the meter's first window
    // Needed from three transfers up, when threads 0 and 2 both append readings.
    std::mutex readingsMutex;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < transfers; ++t) {
        // `t` is copied because the loop changes it; the rest is captured by reference and stays
        // valid until the joins below.
        threads.emplace_back([&, t] {
            // A transfer that completes is started again, so the load lasts for the whole
            // measurement.
            while (!cancel) {
                if (t % 2 == 0) {
                    // An archive download, with the progress line's speed meter.
                    CountingObserver counter(each[t]);
                    SpeedMeter meter;
                    ArchiveDownload request;
                    request.urls = {url};
                    // The thread's number in the name keeps parallel downloads out of each other's
                    // files.
                    request.file = dir + "/limit-" + std::to_string(t) + ".bin";
                    request.userAgent = "zorv-bench";
                    request.cancel = &cancel;
                    request.resume = false;
                    request.observers = {&counter};
                    DownloadEvents events;
                    events.onStart = [&](std::uint64_t from) { meter.Start(Clock::now(), from); };
                    events.onProgress = [&](std::uint64_t done) {
                        meter.Add(Clock::now(), done);
                        // The six seconds count from the start of the whole run, not of this
                        // download. The meter is fed before this check, so it already has its
                        // history when readings begin.
                        if (Clock::now() - start < std::chrono::seconds(6)) return;
                        std::lock_guard lock(readingsMutex);
                        readings.push_back(meter.BytesPerSecond());
                    };
                    DownloadArchive(request, events);
                } else {
                    // A ranged read, from a different place of the same file.
                    TransferSetup setup;
                    setup.url = url;
                    setup.userAgent = "zorv-bench";
                    // 1 << 26 is 67,108,864, so the read begins 64 MiB into the file.
                    setup.rangeFrom = std::uint64_t{1} << 26;
                    setup.flags.cancel = &cancel;
                    TransferCallbacks callbacks;
                    // The body is only counted and then dropped, so this transfer writes no file.
                    callbacks.onBody = [&, t](const char*, std::size_t size) {
                        each[t] += size;
                        return true;
                    };
                    RunTransfer(setup, callbacks);
                }
            }
        });
    }
    std::vector<std::uint64_t> perSecond;
    std::uint64_t last = 0;
    // The cast drops a fraction: 10.5 seconds give ten whole-second samples, and the last half
    // second counts only towards the average.
    for (int s = 1; s <= static_cast<int>(seconds); ++s) {
        // Waits for fixed points after `start`, so a late wake-up does not shift the later
        // samples.
        std::this_thread::sleep_until(start + std::chrono::seconds(s));
        const std::uint64_t now = total();
        perSecond.push_back(now - last);
        last = now;
    }
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds)));
    // Bytes and time are both taken before the cancel, which keeps the winding down of the
    // transfers out of the average.
    const std::uint64_t bytes = total();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    cancel = 1;
    WakeActiveDownload();
    // After the joins, `readings` can be read without its mutex.
    for (auto& thread : threads) thread.join();

    const double average = bytes / elapsed;
    // Slowest and fastest second, printed against the limit: 950,000 bytes under a rate of
    // 1,000,000 show as 95.0%.
    auto [lowSecond, highSecond] = std::minmax_element(perSecond.begin(), perSecond.end());
    std::printf(
        "limit %s (%llu B/s): %d transfers, %.1f s, %llu bytes, average %.0f B/s = %.2f%% "
        "of the limit; whole seconds %.1f%%..%.1f%%",
        rateText, static_cast<unsigned long long>(*rate), transfers, elapsed,
        static_cast<unsigned long long>(bytes), average, 100.0 * average / *rate,
        100.0 * *lowSecond / *rate, 100.0 * *highSecond / *rate);
    std::printf("; shares");
    // Shows how evenly the transfers split the limit; two equal ones print about 50% each.
    for (const auto& n : each) std::printf(" %.1f%%", 100.0 * n.load() / bytes);
    if (!readings.empty()) {
        auto [low, high] = std::minmax_element(readings.begin(), readings.end());
        std::printf("; one download's progress-line speed after 6 s %.1f..%.1f Kb/sec", *low / 1024,
                    *high / 1024);
    }
    std::printf("\n");
    return 0;
}
// A refused manifest is a result here, printed with its time and still returning 0; only an
// unreadable file throws. The clock covers the parsing, not the reading.
int ParseManifestFile(const char* file) {
    std::FILE* in = std::fopen(file, "rb");
    if (!in) throw std::runtime_error(std::string(file) + ": cannot be read");
    std::string text;
    char block[1 << 16];
    // The last block is usually short, so just the `n` bytes read are appended.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
    std::fclose(in);
    Manifest manifest;
    std::string why;
    const auto start = Clock::now();
    const bool parsed = ParseManifest(text, manifest, why);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (parsed)
        std::printf("%zu entries, parsed in %.0f ms\n", manifest.entries.size(), ms);
    else
        std::printf("refused in %.0f ms: %s\n", ms, why.substr(0, 200).c_str());
    return 0;
}

// Unlike ParseManifestFile, a refusal throws, because there is nothing to plan without a manifest.
int Plan(const std::string& manifestFile, const std::string& dir) {
    std::FILE* f = std::fopen(manifestFile.c_str(), "rb");
    if (!f) throw std::runtime_error(manifestFile + ": cannot open");
    std::string text;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    using Clock = std::chrono::steady_clock;
    // Started once the text is in memory, so disk reading stays out of the parse time.
    const auto start = Clock::now();
    Manifest manifest;
    std::string why;
    if (!ParseManifest(text, manifest, why)) throw std::runtime_error(manifestFile + ": " + why);
    const auto parsed = Clock::now();
    const DeliveryPlan plan = PlanDelivery(dir, manifest, nullptr, PlanPurpose::Update);
    const auto planned = Clock::now();
    std::printf(
        "parse %.3f s (%zu entries, %zu bytes), plan %.3f s (%zu files to fetch, %llu bytes)\n",
        std::chrono::duration<double>(parsed - start).count(), manifest.entries.size(), text.size(),
        std::chrono::duration<double>(planned - parsed).count(), plan.files.size(),
        static_cast<unsigned long long>(plan.downloadBytes));
    return 0;
}
}  // namespace

// A verb counts only with its exact number of arguments; any other call falls through to the usage
// text and 2. Exceptions give 1, including those std::stoi and std::stod throw for text that is no
// number.
int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    try {
        if (verb == "download" && argc == 4) return Download(argv[2], argv[3]);
        if (verb == "extract" && argc == 4) return Extract(argv[2], argv[3]);
        if (verb == "cancel" && argc == 5) return Cancel(argv[2], argv[3], std::stoi(argv[4]));
        if (verb == "limit" && (argc == 6 || argc == 7))
            return Limit(argv[2], std::stod(argv[3]), argv[4], argv[5],
                         argc == 7 ? std::stoi(argv[6]) : 2);
        if (verb == "manifest" && argc == 3) return ParseManifestFile(argv[2]);
        if (verb == "plan" && argc == 4) return Plan(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorv-bench: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: zorv-bench download URL FILE | extract ARCHIVE DIR | cancel URL FILE N |\n"
                 "       limit RATE SECONDS URL DIR [N] | manifest FILE | plan MANIFEST DIR\n");
    return 2;
}
