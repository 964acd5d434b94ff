/*
 * Unpacks a 7z archive into a staging folder, or only tests it, by decoding independent jobs on
 * several threads. The index is read and all names are checked before anything is written, so an
 * archive this reader cannot decode is reported with the disk untouched. Extraction then creates
 * every folder and file, lets the workers fill the files, compares coverage and checksums, and
 * sets modes and times last. The workers share one planner, one memory count and one error under a
 * single mutex. Errors travel as exceptions; only the unsupported case comes back in the result.
 */
#include "sevenzip/sevenzip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/entry_names.h"
#include "files/path_inside.h"
#include "platform/long_paths.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/crc32_combine.h"
#include "sevenzip/decode_jobs.h"
#include "sevenzip/header_reader.h"
#include "sevenzip/staged_files.h"
#include "sevenzip/stream_decoder.h"

namespace fs = std::filesystem;
using namespace sevenzip;

namespace {

// Dictionaries and buffers of the decoders running at once: with the files' page cache and the
// program itself this keeps an install well inside 256 MiB. A job that needs more runs alone.
constexpr std::uint64_t kMemoryBudget = 160u << 20;

// With this bit set, the upper 16 bits of an entry's attributes hold a Unix mode.
constexpr std::uint32_t kUnixExtension = 0x8000;

// Closes its descriptor on every way out of a scope, exceptions included; a negative value means
// there is nothing to close. It must not be copied, since both copies would close the same
// descriptor.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Named {
    std::string path;  // normalised
    bool hasUnixMode = false;
    mode_t mode = 0;
};

// Names, checked against each other, and the stored Unix modes.
std::vector<Named> CheckEntries(const Index& index) {
    // Slot i belongs to index.entries[i]; the later steps look names up by that same number, so
    // the order must not change.
    std::vector<Named> named(index.entries.size());
    EntrySetChecker set;
    std::string why;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const Entry& e = index.entries[i];
        Named& n = named[i];
        if (!NormaliseEntryName(e.name, n.path, why)) throw ExtractError(e.name + ": " + why);
        if (e.hasAttributes && (e.attributes & kUnixExtension)) {
            // For example, attributes 0x81A48000 give 0x81A4, octal 100644: a regular file whose
            // kept permission bits are 0644.
            const mode_t mode = static_cast<mode_t>(e.attributes >> 16);
            const mode_t type = mode & S_IFMT;
            // Permission bits with no file type are written as plain files, as 7-Zip does.
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                throw ExtractError(n.path + ": links and special files are not installed");
            n.hasUnixMode = true;
            n.mode = mode & 07777;
        }
        if (!set.Add(n.path, e.directory, why)) throw ExtractError(n.path + ": " + why);
    }
    return named;
}

// `made` remembers the names already handled, so that a folder holding many files is created on
// disk once. CreateFolders answers an errno value, with 0 for success.
void MakeFolders(const fs::path& staging, const std::string& rel, std::set<std::string>& made) {
    if (rel.empty() || made.count(rel)) return;
    if (const int err = CreateFolders(PathInside(staging, rel)))
        throw ExtractError(rel + ": " + std::strerror(err));
    made.insert(rel);
}

// Loads the flag only for entries 0, 256, 512 and so on, to keep long loops over small entries
// cheap. A null `stop` means the work cannot be stopped.
void CheckStop(const std::atomic<bool>* stop, std::size_t i) {
    if (i % 256 == 0 && stop && stop->load()) throw ExtractStopped();
}

// Creates files before any decoding, so that empty ones, which no job writes, exist too. Each
// descriptor is closed at once, and the number of entries is therefore not bounded by the limit on
// open files.
void CreateEntries(const fs::path& staging, int dirFd, const Index& index,
                   const std::vector<Named>& named, const std::atomic<bool>* stop) {
    std::set<std::string> made;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        CheckStop(stop, i);
        const std::string& rel = named[i].path;
        if (index.entries[i].directory) {
            MakeFolders(staging, rel, made);
            continue;
        }
        // The parent may be stored later in the archive or not at all, so it is made here:
        // "a/b/c.txt" needs "a/b".
        const std::size_t slash = rel.rfind('/');
        if (slash != std::string::npos) MakeFolders(staging, rel.substr(0, slash), made);
        // O_EXCL makes a file that is already there an error instead of overwriting it. Mode 0600
        // keeps the file writable for its owner until SetFileDetails gives it its final bits.
        const int fd = ::openat(dirFd, rel.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw ExtractError(rel + ": " + std::strerror(errno));
        ::close(fd);
    }
}

// Runs the jobs on `threads` threads, taking them from the planner in order, within the memory
// budget; answers the file parts each wrote, in job order. The first failure stops the others
// and is thrown.
std::deque<std::vector<FilePart>> RunJobs(const ByteSource& source, const Index& index,
                                          JobPlanner& planner, int dirFd,
                                          const std::vector<std::string>& paths,
                                          const std::atomic<bool>* stop, unsigned threads) {
    std::deque<std::vector<FilePart>> parts;  // grows at the back: references stay valid
    std::mutex mutex;
    std::condition_variable freed;
    std::uint64_t inUse = 0;
    // Atomic because running decoders are handed its address and work without the mutex.
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    auto fail = [&](std::exception_ptr e) {  // with `mutex` held
        // Only the first error is kept: what other workers throw after being told to stop must not
        // hide the cause.
        if (!error) error = e;
        failed = true;
    };

    auto worker = [&] {
        DictionaryCache dictionaries;
        // The worker's kept dictionary stays counted in the budget between its runs: memory a
        // waiting worker holds is memory no other run may take.
        std::uint64_t held = 0;
        // Takes the kept dictionary out of the count and wakes the waiting workers, for whom there
        // may now be room. Each return from the loop goes through here, so nothing stays counted
        // for a worker that has left.
        auto release = [&] {  // with `mutex` held
            inUse -= held;
            held = 0;
            freed.notify_all();
        };
        for (;;) {
            DecodeJob job;
            std::vector<FilePart>* written;
            std::uint64_t cost;
            {
                // Taking a job and adding its slot to `parts` happen under one lock. This keeps
                // the slots in archive order whichever worker finishes first, and CheckFiles
                // relies on that order.
                std::unique_lock lock(mutex);
                if (failed) return release();
                try {
                    if (!planner.Next(job)) return release();
                } catch (...) {
                    fail(std::current_exception());
                    return release();
                }
                written = &parts.emplace_back();
                // A larger kept dictionary is lent whole and must be paid for: if a run needs 40
                // MiB, 32 of them dictionary, and 64 MiB are kept, `kept` is 32 MiB and the cost
                // 72 MiB.
                const std::uint64_t kept = dictionaries.KeepFor(job.dictionary);
                if (dictionaries.Kept() == 0) release();  // too small for this run: freed
                // Capped at the budget, or a job larger than it could never start. A 200 MiB job
                // counts as 160 MiB and so waits until nothing else is counted.
                cost = std::min(job.memory + kept, kMemoryBudget);
                if (held > 0 && inUse - held + cost > kMemoryBudget) {
                    // No room yet: wait holding nothing, so that no two workers ever wait for
                    // each other's kept dictionaries.
                    dictionaries.Clear();
                    release();
                    cost = std::min(job.memory, kMemoryBudget);
                }
                // `inUse - held` is what the other workers hold. With 150 MiB of that, a 20 MiB
                // job waits, since 170 exceeds 160; once they hold nothing, the job starts
                // whatever its size.
                while (inUse > held && inUse - held + cost > kMemoryBudget && !failed) {
                    // Setting `stop` does not signal this condition, so the wait ends at least
                    // every 20 ms to look at the flag.
                    freed.wait_for(lock, std::chrono::milliseconds(20));
                    if (stop && stop->load()) fail(std::make_exception_ptr(ExtractStopped()));
                }
                if (failed) return release();
                // The kept dictionary is now part of this run's cost.
                inUse = inUse - held + cost;
                held = 0;
            }
            try {
                // Decoding and writing run outside the mutex. `written` is this job's own slot, so
                // no other worker touches it until the threads are joined.
                PartWriter writer(dirFd, index, paths, job.folder, job.unpackOffset, *written);
                DecodeRunTo(
                    source, index.folders[job.folder], job.run,
                    [&](const std::uint8_t* p, std::size_t n) { writer.Write(p, n); }, stop,
                    &failed, &dictionaries);
                writer.Finish();
            } catch (...) {
                std::lock_guard lock(mutex);
                fail(std::current_exception());
            }
            {
                // Reached after a failure as well, so the cost is always given back. A 40 MiB run
                // that leaves a 32 MiB dictionary behind lowers the count by 8 MiB, and `held`
                // records the 32 for the next round.
                std::lock_guard lock(mutex);
                inUse -= cost;
                held = std::min<std::uint64_t>(dictionaries.Kept(), kMemoryBudget);
                inUse += held;
            }
            freed.notify_all();
        }
    };

    // hardware_concurrency may answer 0 when the number of cores is unknown.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    try {
        // Starts at 1 because the calling thread works too: 4 threads mean 3 helpers. If one
        // cannot be started, the failure is recorded rather than thrown here, since destroying
        // threads that are not joined would end the program.
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(worker);
    } catch (...) {
        std::lock_guard lock(mutex);
        fail(std::current_exception());
    }
    worker();
    for (std::thread& t : helpers) t.join();
    if (error) std::rethrow_exception(error);
    return parts;
}

// Every file with data must be covered in full, in order, and match its checksum.
void CheckFiles(const Index& index, const std::vector<Named>& named,
                const std::deque<std::vector<FilePart>>& parts) {
    // Bytes of each entry seen so far, which is also the offset its next part must have. A file
    // cut into parts of 8 and 3 MiB needs offsets 0 and 8 MiB; a gap, an overlap or a swapped pair
    // is refused.
    std::vector<std::uint64_t> covered(index.entries.size(), 0);
    std::vector<std::uint32_t> crc(index.entries.size(), 0);
    for (const auto& job : parts) {
        for (const FilePart& p : job) {
            if (p.offset != covered[p.entry])
                throw ExtractError(named[p.entry].path + ": the archive is damaged");
            // Starting from 0, the CRC of no bytes, the first combination yields the first part's
            // own checksum.
            crc[p.entry] = Crc32Combine(crc[p.entry], p.crc, p.length);
            covered[p.entry] += p.length;
        }
    }
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const Entry& e = index.entries[i];
        if (!e.hasStream) continue;
        if (covered[i] != e.size)
            throw ExtractError(named[i].path + ": the archive is damaged (data missing)");
        if (crc[i] != e.crc)
            throw ExtractError(named[i].path + ": bad CRC, the archive is damaged");
    }
}

// Must follow the decoding: later writes would change the modification time again, and a mode
// without write permission could keep a file from being opened for writing.
void SetFileDetails(int dirFd, const Index& index, const std::vector<Named>& named,
                    const std::atomic<bool>* stop) {
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        CheckStop(stop, i);
        const Entry& e = index.entries[i];
        if (e.directory) continue;
        const char* rel = named[i].path.c_str();
        if (::fchmodat(dirFd, rel, ModeForNewFile(named[i].hasUnixMode, named[i].mode), 0) != 0)
            throw ExtractError(named[i].path + ": " + std::strerror(errno));
        if (e.hasMtime) {
            // The first value is the access time, the second the modification time; both get the
            // stored modification time.
            const timespec times[2] = {FromFileTime(e.mtime), FromFileTime(e.mtime)};
            if (::utimensat(dirFd, rel, times, AT_SYMLINK_NOFOLLOW) != 0)
                throw ExtractError(named[i].path + ": " + std::strerror(errno));
        }
    }
}

}  // namespace

SevenZipResult ExtractSevenZip(const fs::path& archive, const fs::path& stagingDir,
                               const std::atomic<bool>* stop, unsigned threads) {
    // Lives until the call below returns, by which time all workers have been joined.
    const FileSource source(archive);
    return ExtractSevenZip(source, stagingDir, stop, threads);
}

namespace {

// Reads the index; false (with `result` saying why) when this reader does not decode the archive.
bool ReadOwnIndex(const ByteSource& source, const std::atomic<bool>* stop, Index& index,
                  SevenZipResult& result) {
    // Only the unsupported case is turned into a result; errors about a damaged archive pass
    // through to the caller.
    try {
        index = ReadIndex(source, stop);
        for (const Entry& e : index.entries)
            if (e.hasStream && !e.hasCrc) throw SevenZipUnsupported("a file without a checksum");
    } catch (const SevenZipUnsupported& e) {
        result.unsupported = true;
        result.why = e.what();
        return false;
    }
    return true;
}

// Decodes every folder, into the files under `dirFd` (or nowhere, below 0), and checks them.
void DecodeAll(const ByteSource& source, const Index& index, const std::vector<Named>& named,
               int dirFd, const std::atomic<bool>* stop, unsigned threads) {
    std::vector<std::string> paths;
    paths.reserve(named.size());
    for (const Named& n : named) paths.push_back(n.path);
    // Holds references to `source` and `index` and keeps its position between calls, so one
    // planner serves one pass over the archive.
    JobPlanner planner(source, index, stop);
    const auto parts = RunJobs(source, index, planner, dirFd, paths, stop, threads);
    CheckFiles(index, named, parts);
}

// Called after DecodeAll, so the checksums listed have already been compared with the decoded
// data.
void ListResult(const Index& index, const std::vector<Named>& named, SevenZipResult& result) {
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const Entry& e = index.entries[i];
        result.entries.push_back({named[i].path, e.directory, named[i].hasUnixMode, named[i].mode,
                                  e.hasStream ? e.crc : 0u});
    }
}

}  // namespace

SevenZipResult ExtractSevenZip(const ByteSource& source, const fs::path& stagingDir,
                               const std::atomic<bool>* stop, unsigned threads) {
    SevenZipResult result;
    Index index;
    if (!ReadOwnIndex(source, stop, index, result)) return result;
    const std::vector<Named> named = CheckEntries(index);

    // Files are opened relative to this descriptor, which stays open until their details are set.
    Fd dir{::open(stagingDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) throw ExtractError(Utf8FromPath(stagingDir) + ": " + std::strerror(errno));
    CreateEntries(stagingDir, dir.fd, index, named, stop);
    DecodeAll(source, index, named, dir.fd, stop, threads);
    SetFileDetails(dir.fd, index, named, stop);
    ListResult(index, named, result);
    return result;
}

SevenZipResult TestSevenZip(const ByteSource& source, const std::atomic<bool>* stop,
                            unsigned threads) {
    SevenZipResult result;
    Index index;
    if (!ReadOwnIndex(source, stop, index, result)) return result;
    const std::vector<Named> named = CheckEntries(index);
    // With -1 for the folder nothing is written, but the same decoding and checks run.
    DecodeAll(source, index, named, -1, stop, threads);
    ListResult(index, named, result);
    return result;
}
