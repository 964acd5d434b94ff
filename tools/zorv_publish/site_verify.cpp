/*
 * Checks a published site by reading its server, file-check and version lists through a
 * SiteSource, then fetching each archive they name and comparing its contents with what the lists
 * say. Reading the lists fills uses_ and order_, which the archive step depends on, so the lists
 * come first. Trouble in a list or archive becomes a SiteProblem and the run goes on, so one pass
 * can report many. Archives are handled by several threads, but problems are added only from the
 * calling thread, so the report follows list order and not thread timing.
 */
#include "site_verify.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "archive_check.h"
#include "commands.h"
#include "files/crc32.h"
#include "files/entry_names.h"
#include "flow/patch_step.h"
#include "list_text.h"
#include "lists/remote_lists.h"
#include "site_layout.h"
#include "site_lists.h"

namespace fs = std::filesystem;

namespace {

// What the site needs of one archive: who names it and which files in it must match.
struct ArchiveUse {
    // Two records may expect the same file with different checksums. Both expectations are kept,
    // so the mismatch is reported against the record that disagrees with the archive.
    struct Expectation {
        std::string file, checksum, by;  // checksum empty: only the file's presence
    };
    std::vector<std::string> namedBy;
    std::vector<Expectation> expected;
};

// Filled by the one worker that takes the archive and read after the workers are joined. With
// present true and checked false, the archive was found but not examined in depth, and check means
// nothing.
struct ArchiveResult {
    bool present = false;
    std::string missingWhy;
    bool checked = false;
    ArchiveCheck check;
};

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Why the launcher would not fetch archive `name` under that name, or empty.
std::string ArchiveNameTrouble(const std::string& name) {
    if (name.empty()) return "the archive name is empty";
    // The address only gives PatchUrl a base to build on. A name passes when it comes back
    // unchanged from the trip through URL and local name, since the launcher would otherwise store
    // the archive under another name than the list gives.
    const std::string local = LocalArchiveName(PatchUrl("http://127.0.0.1", name));
    if (local != name) return "archive name " + Quote(name) + " is no plain file name";
    return {};
}

// Why a file-check path cannot name a file in the game folder, or empty.
std::string GamePathTrouble(const std::string& path) {
    std::string normal, why;
    // Only the verdict is used. The normalised form is dropped, and callers go on with the path as
    // the list spells it.
    if (!NormaliseEntryName(path, normal, why)) return "file path " + Quote(path) + ": " + why;
    return {};
}

// Good for one Run(), as the collected problems and uses are not cleared. Source and scope are
// held by reference and must outlive it; VerifySite ensures this by using it as a temporary.
class Verifier {
public:
    Verifier(SiteSource& source, const VerifyScope& scope) : source_(source), scope_(scope) {}

    std::vector<SiteProblem> Run() {
        ReadServers();
        ReadFileChecks();
        ReadVersions();
        CheckArchives();
        return problems_;
    }

private:
    void Add(const std::string& where, const std::string& what) {
        problems_.push_back({where, what});
    }

    bool ReadList(const char* path, std::string& bytes) {
        std::string why;
        if (source_.List(path, bytes, why)) return true;
        // Skips the nine characters of "/Launcher", so "/Launcher/svl.evp" is reported as
        // "Launcher/svl.evp". A path passed here has to start with that prefix.
        Add(std::string("Launcher") + (path + 9), why);
        return false;
    }

    void ListProblems(const ListText& list) {
        for (const auto& p : list.Problems()) Add(list.FileName(), p);
    }

    // Records that `where` needs archive `name`. An empty `file` asks only that the archive can be
    // fetched; an empty `checksum` asks only that the file is in it. A name the launcher could not
    // use is reported here and never reaches the archive step.
    void UseArchive(const std::string& where, const std::string& name, const std::string& file = {},
                    const std::string& checksum = {}) {
        const std::string trouble = ArchiveNameTrouble(name);
        if (!trouble.empty()) {
            Add(where, trouble);
            return;
        }
        ArchiveUse& use = uses_[name];
        // The map sorts by name, so order_ separately keeps the order of first mention. It holds
        // each name once, which also gives each archive to a single worker later.
        if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
        use.namedBy.push_back(where);
        if (!file.empty()) use.expected.push_back({file, checksum, where});
    }

    void CheckChecksumText(const std::string& where, const std::string& what,
                           const std::string& text) {
        if (!IsChecksumText(text))
            Add(where, what + " " + Quote(text) +
                           " is not eight upper-case hexadecimal digits, so it never matches (a "
                           "quote inside an earlier field moves every field after it)");
    }

    void ReadServers() {
        std::string bytes;
        if (!ReadList(kServerListPath, bytes)) return;
        const ListText list = ListText::Server(bytes);
        ListProblems(list);
        // Records beyond MaxRecords() are not looked at one by one, so their archives are not
        // fetched on their account.
        const int records = std::min(list.Records(), list.MaxRecords());
        for (int r = 0; r < records; ++r) {
            const std::string where =
                "svl.evp server " + std::to_string(r + 1) + " " + Quote(list.Field(r, 0));
            const std::string checksum = list.Field(r, 1);
            CheckChecksumText(where, "item checksum", checksum);
            // A malformed checksum has just been reported, so it is passed on as empty. The item
            // table must still be in the archive, but the same mistake does not appear again as a
            // mismatch.
            UseArchive(where, list.Field(r, 3), kItemTableEntry,
                       IsChecksumText(checksum) ? checksum : std::string());
        }
    }

    void ReadFileChecks() {
        std::string bytes;
        if (!ReadList(kIpListPath, bytes)) return;
        const ListText list = ListText::FileCheck(bytes);
        ListProblems(list);
        const int records = std::min(list.Records(), list.MaxRecords());
        for (int r = 0; r < records; ++r) {
            const std::string path = list.Field(r, 0);
            const std::string where =
                "ipl.evp file check " + std::to_string(r + 1) + " " + Quote(path);
            const std::string checksum = list.Field(r, 1);
            CheckChecksumText(where, "checksum", checksum);
            const std::string trouble = GamePathTrouble(path);
            if (!trouble.empty()) Add(where, trouble);
            // With an unusable path there is no file to look for, yet the archive is still
            // registered and its absence reported.
            UseArchive(where, list.Field(r, 2), trouble.empty() ? path : std::string(),
                       IsChecksumText(checksum) ? checksum : std::string());
        }
    }

    void ReadVersions() {
        std::string bytes;
        if (!ReadList(kVersionListPath, bytes)) return;
        const ListText list = ListText::Version(bytes);
        ListProblems(list);
        const int records = std::min(list.Records(), list.MaxRecords());
        for (int r = 0; r < records; ++r)
            UseArchive("vsl.evp version " + std::to_string(r + 1), list.Field(r, 0));
    }

    bool Deep(const std::string& name) const {
        // No set means every archive; a set that is present but empty means none, leaving only the
        // check that each can be fetched.
        return !scope_.deepArchives || scope_.deepArchives->count(name) != 0;
    }

    // Each archive once, several at a time: fetched (or found) and, where asked, installed.
    void CheckArchives() {
        std::map<std::string, ArchiveResult> results;
        // Creates every entry before the threads start, so results[name] in a worker finds an
        // existing one and does not insert into the shared map. The same holds for uses_, which
        // UseArchive filled for each name in order_.
        for (const auto& name : order_) results[name];
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            // The atomic counter hands out each index once, so no two workers share an
            // ArchiveResult. Archive() is called from several threads at the same time, and a
            // SiteSource has to allow that.
            for (std::size_t i; (i = next++) < order_.size();) {
                const std::string& name = order_[i];
                ArchiveResult& result = results[name];
                fs::path local;
                result.present = source_.Archive(name, local, result.missingWhy);
                if (!result.present || !Deep(name)) continue;
                std::vector<std::string> files;
                // CheckArchive is told every expected file up front, because the comparison below
                // looks up each of them in its answer.
                for (const auto& e : uses_[name].expected) files.push_back(e.file);
                result.check = CheckArchive(local, files);
                result.checked = true;
            }
        };
        // No more threads than archives, and at least one, as hardware_concurrency() may answer 0.
        // With 8 cores and 3 archives this gives 3: two in the pool and the calling thread, which
        // is why the loop below starts at 1.
        const unsigned threads =
            std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), order_.size()));
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();

        // From here on a single thread runs, so Add needs no lock.
        for (const auto& name : order_) {
            const ArchiveResult& result = results[name];
            const ArchiveUse& use = uses_[name];
            const std::string where = source_.Where(name);
            std::string namedBy;
            for (const auto& n : use.namedBy) namedBy += (namedBy.empty() ? "" : ", ") + n;
            if (!result.present) {
                Add(where, result.missingWhy + " (named by " + namedBy + ")");
                continue;
            }
            if (!result.checked) continue;
            if (!result.check.installable) {
                Add(where, "the launcher cannot install it: " + result.check.why + " (named by " +
                               namedBy + ")");
                continue;
            }
            for (const auto& e : use.expected) {
                // at() relies on CheckArchive giving an entry for each file it was asked about; an
                // entry without a value means the archive lacks that file. That is reported
                // against the archive, a differing checksum against the list record.
                const auto& got = result.check.checksums.at(e.file);
                if (!got)
                    Add(where, "holds no " + Quote(e.file) + ", which " + e.by + " expects there");
                else if (!e.checksum.empty() && ChecksumTextUpper(*got) != e.checksum)
                    Add(e.by, Quote(e.file) + " in " + name + " has checksum " +
                                  ChecksumTextUpper(*got) + ", the list says " + e.checksum +
                                  ": every player would fetch it on every run");
            }
        }
    }

    SiteSource& source_;
    const VerifyScope& scope_;
    std::vector<SiteProblem> problems_;
    std::map<std::string, ArchiveUse> uses_;
    std::vector<std::string> order_;
};

}  // namespace

std::vector<SiteProblem> VerifySite(SiteSource& source, const VerifyScope& scope) {
    return Verifier(source, scope).Run();
}

int ReportProblems(const std::vector<SiteProblem>& problems, const std::string& siteName) {
    for (const auto& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
    // The exit code depends only on whether there are problems, not on how many.
    if (problems.empty()) {
        std::printf("%s: no problem; every player updates cleanly\n", siteName.c_str());
        return kExitOk;
    }
    std::printf("%s: %zu problem%s\n", siteName.c_str(), problems.size(),
                problems.size() == 1 ? "" : "s");
    return kExitProblems;
}
