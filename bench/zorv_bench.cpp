// Whole-command entry points of the engine for benchmarks:
//   zorv-bench download URL FILE     download with the progress line built as the launcher does
//   zorv-bench extract ARCHIVE DIR   install a 7z archive into DIR
//   zorv-bench cancel URL FILE N     N times: start a download the server stalls, cancel it once
//                                    bytes arrived, print how long the cancel took (ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "download/archive_download.h"
#include "flow/progress_line.h"
#include "install/archive_extract.h"

namespace {
using Clock = std::chrono::steady_clock;

int Download(const char* url, const char* file) {
    std::atomic<int> cancel{0};
    std::uint64_t size = 0;
    std::size_t lines = 0, chars = 0;
    const auto start = Clock::now();
    DownloadEvents events;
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

int Extract(const char* archive, const char* dir) {
    ExtractArchive(archive, dir);
    return 0;
}

int Cancel(const char* url, const char* file, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::atomic<int> cancel{0};
        std::atomic<bool> started{false};
        DownloadEvents events;
        events.onProgress = [&](std::uint64_t) { started = true; };
        Clock::time_point cancelledAt;
        std::thread canceller([&] {
            while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the stall
            cancelledAt = Clock::now();
            cancel = 1;
            WakeActiveDownload();
        });
        DownloadToFile(url, file, "zorv-bench", cancel, events);
        const auto returned = Clock::now();
        canceller.join();
        ms.push_back(std::chrono::duration<double, std::milli>(returned - cancelledAt).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("cancel latency over %d runs: min %.3f ms, median %.3f ms, max %.3f ms\n", runs,
                ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    try {
        if (verb == "download" && argc == 4) return Download(argv[2], argv[3]);
        if (verb == "extract" && argc == 4) return Extract(argv[2], argv[3]);
        if (verb == "cancel" && argc == 5) return Cancel(argv[2], argv[3], std::stoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorv-bench: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: zorv-bench download URL FILE | extract ARCHIVE DIR | cancel URL FILE N\n");
    return 2;
}
