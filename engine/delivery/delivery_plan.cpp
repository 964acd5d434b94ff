/*
 * Compares the game folder with the target manifest and plans the folders to make, the files to
 * fetch and, for an update, the paths to remove. PlanDelivery gathers the manifest's files, lets
 * Described pick those whose recorded hashes still stand and has the rest hashed. Both sets of
 * results meet in one list, which is compared with the manifest; ChooseFetch then prices the ways
 * to each file that differs. The record is renewed from the same results before they are moved
 * into that list.
 */
#include "delivery/delivery_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "base/utf8_path.h"
#include "delivery/folder_record.h"
#include "delivery/local_hashes.h"

namespace fs = std::filesystem;

namespace {

// A link to a folder counts as no folder, because lstat looks at the link itself.
bool IsFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link whose target is gone still counts as present, so a player's link is not taken for a
// missing file.
bool IsFileOrLink(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Which of `files` the record still describes, asked on every core: each thread takes a run of
// files in the manifest's order, so that the folders on the way are opened once a run.
std::vector<char> Described(const fs::path& gameDir, const FolderRecord& record,
                            const std::vector<const ManifestEntry*>& files) {
    // One char per file lets threads write neighbouring results at once; the packed bits of
    // vector<bool> would race.
    std::vector<char> described(files.size(), 0);
    if (record.size() == 0) return described;
    constexpr std::size_t kRun = 256;
    // Rounded up so the tail gets a run: 600 files make 3 runs, the last covering 512 to 599.
    const std::size_t runs = (files.size() + kRun - 1) / kRun;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each thread has its own lookup; the threads share only the run counter, the read-only
        // inputs and separate result slots.
        FolderLookup lookup(gameDir);
        for (std::size_t run; (run = next.fetch_add(1)) < runs;)
            for (std::size_t i = run * kRun; i < std::min(files.size(), (run + 1) * kRun); ++i) {
                const RecordedFile* recorded = record.Find(files[i]->path);
                FileIdentity now;
                described[i] =
                    recorded && lookup.Identity(files[i]->path, now) && now == recorded->identity;
            }
    };
    // hardware_concurrency may answer 0, hence the floor of one. The calling thread works too, so
    // the pool gets one thread fewer.
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), runs));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return described;
}

// The four-iterator comparison also requires equal piece counts, so a shorter list never passes as
// a match.
bool HoldsPieces(const LocalFile& have, const ManifestEntry& e) {
    return have.size == e.size &&
           std::equal(have.pieces.begin(), have.pieces.end(), e.pieces.begin(), e.pieces.end(),
                      [](const ContentHash& a, const ManifestPiece& b) { return a == b.hash; });
}

// The cheapest way to a file that is there but differs.
void ChooseFetch(const Manifest& target, const ManifestEntry& entry, const LocalFile& local,
                 FilePlan& plan) {
    const std::uint64_t whole = entry.ObjectSize();
    plan.fetch = FileFetch::Whole;
    plan.bytes = whole;
    // A delta fits only the exact content it was made from, and must be strictly smaller than the
    // best choice so far.
    for (const ManifestDelta& d : entry.deltas)
        if (d.from == local.whole && d.size < plan.bytes) {
            plan.fetch = FileFetch::Delta;
            plan.deltaFrom = d.from;
            plan.bytes = d.size;
        }
    if (local.pieces.empty()) return;
    // Pieces are matched by content, not position, and a repeated piece keeps its first offset.
    // With 1 MiB pieces, old A B C and new A C D give offsets 0, 2 MiB and -1, leaving only D's
    // packed size to fetch.
    std::map<ContentHash, std::int64_t> have;
    for (std::size_t i = 0; i < local.pieces.size(); ++i)
        have.emplace(local.pieces[i], static_cast<std::int64_t>(i) * target.pieceSize);
    std::vector<std::int64_t> at(entry.pieces.size(), -1);
    std::uint64_t missing = 0;
    for (std::size_t i = 0; i < entry.pieces.size(); ++i) {
        const auto found = have.find(entry.pieces[i].hash);
        if (found != have.end())
            at[i] = found->second;
        else
            missing += entry.pieces[i].packed;
    }
    // A tie keeps the delta or the whole object. Zero missing bytes is possible, as when the old
    // file merely has extra data at its end; it is then rebuilt from local pieces alone.
    if (missing < plan.bytes) {
        plan.fetch = FileFetch::Pieces;
        plan.bytes = missing;
        plan.localPiece = std::move(at);
    }
}

}  // namespace

// The plan points at entries inside `target`, so the manifest must outlive it and stay unmodified.
// Without `previous` nothing is removed.
DeliveryPlan PlanDelivery(const fs::path& gameDir, const Manifest& target, const Manifest* previous,
                          PlanPurpose purpose, const std::atomic<bool>* stop,
                          const HashProgress& onProgress) {
    DeliveryPlan plan;
    // Verify and repair read every byte; an update takes a file the record still describes as
    // holding what it recorded, and reads only the rest.
    const bool trusted = purpose == PlanPurpose::Update;
    // The empty record makes Described answer no for every file, which sends them all to hashing.
    FolderRecord kept =
        trusted ? FolderRecord::Load(gameDir, target.pieceSize) : FolderRecord(target.pieceSize);
    std::vector<LocalFileRequest> requests;
    std::vector<std::size_t> hashed;  // the index in `files` of each request
    std::vector<const ManifestEntry*> files;
    for (const ManifestEntry& e : target.entries) {
        if (e.folder) {
            if (!IsFolder(gameDir / PathFromUtf8(e.path))) plan.folders.push_back(&e);
            continue;
        }
        // Player files stay out of `files`, so they are neither hashed nor recorded.
        if (e.playerFile) {
            // Installed when missing, never replaced, never reported.
            if (purpose != PlanPurpose::Verify && !IsFileOrLink(gameDir / PathFromUtf8(e.path))) {
                FilePlan p;
                p.entry = &e;
                p.bytes = e.ObjectSize();
                plan.files.push_back(p);
            }
            continue;
        }
        files.push_back(&e);
    }
    const std::vector<char> described = Described(gameDir, kept, files);
    std::vector<LocalFile> local(files.size());
    std::size_t describedCount = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ManifestEntry& e = *files[i];
        // Described means unchanged since recorded, not up to date: when the target has newer
        // content, the recorded hash differs from the entry's and the recorded pieces serve
        // ChooseFetch without a read.
        if (described[i]) {
            const RecordedFile& recorded = *kept.Find(e.path);
            LocalFile& have = local[i];
            have.present = have.steady = true;
            have.size = recorded.identity.size;
            have.whole = recorded.whole;
            if (have.whole != e.hash) have.pieces = recorded.pieces;  // for the way to fetch it
            have.identity = recorded.identity;
            ++describedCount;
            continue;
        }
        hashed.push_back(i);
        // Verify compares the pieces' hashes (signed as the whole hash is), on every core.
        requests.push_back({e.path, target.pieceSize, purpose == PlanPurpose::Verify, e.size});
    }
    std::vector<LocalFile> read = HashLocalFiles(gameDir, requests, stop, onProgress);
    // Leaves before the results are used, so an interrupted hashing run cannot reach the record or
    // pass for a complete plan.
    if (stop && stop->load()) {
        plan.stopped = true;
        return plan;
    }
    // The record renewed: what it still describes, and every file read.
    if (!requests.empty() || describedCount != kept.size()) {
        // Starting afresh drops entries that no longer match or have left the manifest. If 100
        // were recorded and 98 still hold, the counts differ and the record is rebuilt even with
        // nothing to read.
        FolderRecord renewed(target.pieceSize);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (described[i]) renewed.Put(files[i]->path, *kept.Find(files[i]->path));
        for (std::size_t k = 0; k < read.size(); ++k) {
            const LocalFile& have = read[k];
            const ManifestEntry& e = *files[hashed[k]];
            if (!have.present || !have.steady) continue;
            if (purpose != PlanPurpose::Verify) {
                // Records what the file holds now, even if that differs from the target, so a
                // later update can choose its fetch from it.
                renewed.Put(e.path, {have.identity, have.whole, have.pieces});
            } else if (HoldsPieces(have, e)) {
                // The pieces are signed as the whole hash is: a file that has them all is the
                // file.
                RecordedFile sound{have.identity, e.hash, {}};
                for (const ManifestPiece& piece : e.pieces) sound.pieces.push_back(piece.hash);
                renewed.Put(e.path, std::move(sound));
            }
        }
        // A repair the player may still decline changes nothing yet.
        if (purpose != PlanPurpose::Repair) renewed.Save(gameDir);
        plan.record = std::move(renewed);
    } else {
        plan.record = std::move(kept);
    }
    // Must follow the renewal above, which still reads these hashes; moving them earlier would
    // record emptied lists.
    for (std::size_t k = 0; k < read.size(); ++k) local[hashed[k]] = std::move(read[k]);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ManifestEntry& e = *files[i];
        const LocalFile& have = local[i];
        const bool holds =
            have.present && have.size == e.size &&
            (purpose == PlanPurpose::Verify ? HoldsPieces(have, e) : have.whole == e.hash);
        if (holds) continue;
        FilePlan p;
        p.entry = &e;
        p.state = have.present ? FileState::Changed : FileState::Missing;
        p.bytes = e.ObjectSize();
        // Verify skips this choice, so its changed files are counted at their whole object size.
        if (have.present && purpose != PlanPurpose::Verify) ChooseFetch(target, e, have, p);
        plan.files.push_back(std::move(p));
    }
    // Keep the manifest's order: player files were added as they came.
    std::stable_sort(plan.files.begin(), plan.files.end(),
                     [](const FilePlan& a, const FilePlan& b) { return a.entry < b.entry; });
    for (const FilePlan& p : plan.files) plan.downloadBytes += p.bytes;

    if (purpose == PlanPurpose::Update && previous) {
        std::vector<std::string> goneFolders;
        // The views borrow the strings of `target`, and the name hides the record `kept` above.
        std::set<std::string_view> kept;
        for (const ManifestEntry& e : target.entries) kept.insert(e.path);
        for (const ManifestEntry& e : previous->entries) {
            if (e.playerFile || kept.count(e.path)) continue;
            if (e.folder)
                goneFolders.push_back(e.path);
            else if (IsFileOrLink(gameDir / PathFromUtf8(e.path)))
                plan.removals.push_back(e.path);
        }
        // Descending order puts "data/maps" before "data", and the files already stand ahead of
        // both, so each folder can be empty by the time its removal is tried.
        std::sort(goneFolders.rbegin(), goneFolders.rend());
        plan.removals.insert(plan.removals.end(), goneFolders.begin(), goneFolders.end());
    }
    return plan;
}
