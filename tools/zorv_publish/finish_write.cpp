/*
 * Gathers everything a publishing command wants to change, checks the site as it would then be,
 * and only after that renames the files into place. The SiteWrite constructor first refuses a site
 * whose signed lists fail under the given key. Replace keeps bytes in memory, MakeArchive builds
 * temporary archives, and Adopt takes over the cleanup of delivery files already written. Finish
 * comes last: it adds the site record and signatures, runs the checks through StagedSource, writes
 * temporaries and renames them in a fixed order. Whatever is still listed as temporary or adopted
 * at the end is removed by the destructor.
 */
#include "finish_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "archive_maker.h"
#include "atomic_write.h"
#include "commands.h"
#include "delivery/site_paths.h"
#include "delivery_verify.h"
#include "delivery_writer.h"
#include "publish_error.h"
#include "site_files.h"
#include "site_lists.h"
#include "site_record_writer.h"
#include "site_signing.h"
#include "site_verify.h"

namespace fs = std::filesystem;

namespace {

// The site as a command will leave it: its own new files (lists, signatures, archives made
// beside their place) over what lies on the site now.
class StagedSource : public SiteSource {
public:
    // Keeps references to both maps, so they must outlive the source. A site folder that does not
    // exist yet leaves `site_` null, and whatever is not staged is then reported as missing.
    StagedSource(const SiteLayout& site, const std::map<std::string, std::string>& files,
                 const std::map<std::string, fs::path>& archives)
        : files_(files), archives_(archives) {
        std::error_code ec;
        if (fs::is_directory(site.root, ec)) site_ = SiteSource::Open(site.root.string());
    }

    // Staged files are keyed by their path under Launcher/, so "/Launcher/delivery/manifest-3" is
    // looked up as "delivery/manifest-3". A staged file hides the one on the site.
    bool List(const std::string& listPath, std::string& bytes, std::string& why) override {
        const std::string prefix = "/Launcher/";
        if (listPath.rfind(prefix, 0) == 0) {
            const auto staged = files_.find(listPath.substr(prefix.size()));
            if (staged != files_.end()) {
                bytes = staged->second;
                return true;
            }
        }
        if (site_) return site_->List(listPath, bytes, why);
        why = "missing";
        return false;
    }

    bool Archive(const std::string& name, fs::path& local, std::string& why) override {
        const auto staged = archives_.find(name);
        if (staged != archives_.end()) {
            local = staged->second;
            return true;
        }
        if (site_) return site_->Archive(name, local, why);
        why = "missing";
        return false;
    }

    // Names the final place even for a staged archive, so that a reported problem does not point
    // at a temporary file.
    std::string Where(const std::string& name) const override { return "Launcher/dat/" + name; }

private:
    const std::map<std::string, std::string>& files_;
    const std::map<std::string, fs::path>& archives_;
    std::unique_ptr<SiteSource> site_;
};

// Renames `from` onto `to`; an archive is never put over one that is there (players may be
// fetching it).
void PutInPlace(const fs::path& from, const fs::path& to, bool neverReplace) {
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                             neverReplace ? RENAME_NOREPLACE : 0);
    if (result != 0 && neverReplace && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: look, then rename.
        struct stat st {};
        // Set ahead of the look: if lstat finds something, `result` is still -1 and the error
        // below reads as EEXIST. If nothing is there, rename decides and sets errno itself when it
        // fails.
        errno = EEXIST;
        if (::lstat(to.c_str(), &st) != 0) result = ::rename(from.c_str(), to.c_str());
    }
    if (result != 0)
        throw PublishError(to.string() + ": " + std::strerror(errno) +
                           (errno == EEXIST ? " (a published archive is never replaced)" : ""));
}

}  // namespace

// The names here and in WritingFlags must match those the SiteWrite constructor asks `args` for.
const std::vector<std::string>& WritingOptions() {
    static const std::vector<std::string> options = {"--key"};
    return options;
}

const std::vector<std::string>& WritingFlags() {
    static const std::vector<std::string> flags = {"--sign-unsigned-lists"};
    return flags;
}

const char* WritingUsage() {
    return "[--key KEYFILE [--sign-unsigned-lists]]";
}

// Without --key no signature is checked and `keptLists_` stays empty. With it, each list on the
// site must carry a good signature, or none at all when --sign-unsigned-lists is given. The bytes
// checked here are kept, and Finish signs those same bytes for an unsigned list.
SiteWrite::SiteWrite(const SiteLayout& site, const Invocation& args) : site_(site) {
    keyFile_ = args.Value("--key");
    signUnsignedLists_ = args.Has("--sign-unsigned-lists");
    if (signUnsignedLists_ && !keyFile_)
        throw PublishError("--sign-unsigned-lists signs with the key of --key: give --key too");
    if (!keyFile_) return;
    key_.emplace(ReadKeyOption(*keyFile_));

    std::vector<SignedFile> failing;
    for (const char* list : kSiteLists) {
        SignedFile file = CheckSignedFile(site_, list, {key_->Public()});
        if (!file.present) continue;
        if (!file.unusable && file.status == SignatureStatus::Good) {
            keptLists_[list] = file.bytes;
        } else if (!file.unusable && file.status == SignatureStatus::Missing &&
                   signUnsignedLists_) {
            keptLists_[list] = file.bytes;
            unsignedLists_.insert(list);
        } else {
            // Kept even though it failed, so that CheckKeptArchives can still read which archives
            // the list names.
            keptLists_[list] = file.bytes;
            failing.push_back(file);
        }
    }
    if (failing.empty()) return;
    // The whole picture at once: the archives these lists name too.
    try {
        // The exception is dropped but its findings are not: `failingArchives_` is filled before
        // the throw, and the loop below adds it to the same refusal.
        CheckKeptArchives();
    } catch (const PublishError&) {
        // Reported below with the lists.
    }
    for (const SignedFile& archive : failingArchives_) failing.push_back(archive);
    throw PublishError(Refusal(failing));
}

// Runs the cleanup for each way out, including a Finish that reported problems. Finish strikes
// every renamed file from `temporaries_` and empties `adopted_` at the first rename, so published
// files are not touched here.
SiteWrite::~SiteWrite() {
    for (const fs::path& temp : temporaries_) ::unlink(temp.c_str());
    RemoveCreated(adopted_);
}

// Takes the `created` list of WriteDeliveryData in its own order, outermost folder first, since
// RemoveCreated works backwards through it.
void SiteWrite::Adopt(const std::vector<fs::path>& created) {
    adopted_.insert(adopted_.end(), created.begin(), created.end());
}

// Gives the key used in `lists_` and for signing. Under /srv/site/Launcher, the file
// /srv/site/Launcher/delivery/manifest-3 becomes "delivery/manifest-3", while /srv/site/x becomes
// "../x" and is refused. The comparison is on the text of the paths; links are not resolved.
std::string SiteWrite::Where(const fs::path& file) const {
    const fs::path relative = fs::absolute(file).lexically_normal().lexically_relative(
        fs::absolute(site_.Launcher()).lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
        throw PublishError(file.string() + ": not under " + site_.Launcher().string());
    return relative.generic_string();
}

std::string SiteWrite::Refusal(const std::vector<SignedFile>& failing) const {
    std::string text =
        "the site's signatures must hold under the key of --key before this command adds to it; "
        "nothing was changed:\n";
    std::vector<std::string> unsignedPaths;
    bool onlyLists = true, doNotHold = false;
    for (const SignedFile& file : failing) {
        const bool missing = !file.unusable && file.status == SignatureStatus::Missing;
        const SiteProblem problem = SignatureProblem(file, !missing);
        text += "  " + problem.where + ": " + problem.what + "\n";
        if (missing) unsignedPaths.push_back(file.path);
        if (!file.unusable && !missing) doNotHold = true;
        if (!IsSiteList(file.path)) onlyLists = false;
    }
    std::vector<std::string> hints;
    if (!unsignedPaths.empty()) {
        std::string hint =
            "sign the site first, naming each file without a signature once you have checked it: " +
            SignCommand(site_, *keyFile_, unsignedPaths);
        // The flag is offered only when it would settle everything: each failing file is a list
        // and each merely lacks a signature. One unsigned archive among them is enough to leave
        // the hint out, as Finish does not sign archives it did not make.
        if (onlyLists && unsignedPaths.size() == failing.size() && !signUnsignedLists_)
            hint += "; or give --sign-unsigned-lists to sign these lists as part of this command";
        hints.push_back(hint);
    }
    if (doNotHold)
        hints.push_back(
            "a signature that does not hold means the file changed after it was signed, or "
            "another key signed it: check the file against your own copy (SHA-256 above), then "
            "sign it by naming it: " +
            SignCommand(site_, *keyFile_, {"FILE..."}) +
            " (--public-key KEY vouches for what an earlier key of yours signed)");
    for (std::size_t i = 0; i < hints.size(); ++i) text += (i ? "\n" : "") + hints[i];
    if (hints.empty()) text.pop_back();
    return text;
}

// Checks the signatures of archives already on the site that the lists name, taking a replaced
// list's new bytes over the kept ones. It runs once: the flag is set before the work, so the later
// calls from MakeArchive and Finish return at once. An archive named by two lists is checked a
// single time, through the set.
void SiteWrite::CheckKeptArchives() {
    if (archivesChecked_ || !key_) return;
    archivesChecked_ = true;
    std::set<std::string> names;
    for (const char* list : kSiteLists) {
        const auto staged = lists_.find(list);
        const auto kept = keptLists_.find(list);
        if (staged != lists_.end())
            names.merge(ArchivesNamedBy(list, staged->second));
        else if (kept != keptLists_.end())
            names.merge(ArchivesNamedBy(list, kept->second));
    }
    for (const std::string& name : names) {
        // One made here is signed by Finish; a name that is no plain file name is the whole
        // check's to report.
        if (archives_.count(name) || !ArchiveNameProblem(name).empty()) continue;
        SignedFile file = CheckSignedFile(site_, "dat/" + name, {key_->Public()});
        if (!file.present) continue;  // missing: the whole check says so
        if (file.unusable || file.status != SignatureStatus::Good)
            failingArchives_.push_back(std::move(file));
    }
    if (!failingArchives_.empty()) throw PublishError(Refusal(failingArchives_));
}

void SiteWrite::Replace(const fs::path& file, std::string bytes) {
    const std::string path = Where(file);
    // A second call for the same path replaces the bytes but keeps the first position: A, B, A
    // leaves the order A, B with the later bytes of A.
    if (!lists_.count(path)) listOrder_.push_back(path);
    lists_[path] = std::move(bytes);
}

void SiteWrite::MakeArchive(const std::string& name, const fs::path& fromDir,
                            const std::vector<std::string>& entries) {
    // Comes first so that a refusal is given before any archive is built.
    CheckKeptArchives();
    if (archives_.count(name)) throw PublishError(site_.Archive(name).string() + ": made twice");
    const fs::path temp = MakeArchiveBeside(site_.Archive(name), fromDir, entries);
    temporaries_.push_back(temp);
    archives_[name] = temp;
    archiveOrder_.push_back(name);
}

int SiteWrite::Finish() {
    CheckKeptArchives();

    // What the command writes, under Launcher/: its own files, then (for a site with delivery
    // data) the next site record, which names the lists and the newest manifest as they will be.
    std::map<std::string, std::string> files = lists_;
    std::vector<std::string> order;  // put in place in this order, after the archives
    for (const std::string& path : listOrder_)
        if (!IsSiteList(path)) order.push_back(path);
    // The lists follow the other files, in the order of kSiteLists and not in that of the Replace
    // calls, so a list does not go live before the files it may name.
    for (const char* list : kSiteLists)
        if (lists_.count(list)) order.push_back(list);
    // Answers what a path will hold after this command: the staged bytes if there are any, else
    // the site's file, else nothing. NextSiteRecord thereby describes the coming state and not the
    // present one.
    const auto willHold = [&](const std::string& path) -> std::optional<std::string> {
        const auto staged = files.find(path);
        if (staged != files.end()) return staged->second;
        std::error_code ec;
        if (!fs::is_regular_file(site_.Launcher() / path, ec)) return std::nullopt;
        SiteFile file = OpenSiteFile(site_, path);
        if (!file.fd) return std::nullopt;
        return ReadOpenFile(file.fd.get(), static_cast<std::size_t>(-1) / 2);
    };
    if (const auto record = NextSiteRecord(site_, willHold)) {
        files[kSiteRecordPath] = *record;
        order.push_back(kSiteRecordPath);
    }

    // With a key, every file written is signed, and the lists found unsigned when asked to.
    std::vector<std::pair<std::string, ContentHash>> signedFiles;
    if (key_) {
        const auto sign = [&](const std::string& path, const ContentHash& hash) {
            files[path + ".sig"] = SignFile(*key_, path, hash);
            signedFiles.emplace_back(path, hash);
        };
        // Hashes the temporary file, which is later renamed unchanged. The record has to be in
        // `files` before this block, as it is signed along with the rest of `order`.
        for (const std::string& name : archiveOrder_)
            sign("dat/" + name, HashFileAt(archives_[name].string()));
        for (const std::string& path : order) sign(path, HashContent(files[path]));
        // A list that was also replaced has been signed with its new bytes just above; signing the
        // kept bytes here would overwrite that signature.
        for (const std::string& list : unsignedLists_)
            if (!lists_.count(list)) sign(list, HashContent(keptLists_[list]));
    }

    // The site as it will be, checked whole before anything is put in place.
    StagedSource staged(site_, files, archives_);
    VerifyScope scope;
    scope.deepArchives.emplace(archiveOrder_.begin(), archiveOrder_.end());
    std::vector<SiteProblem> problems = VerifySite(staged, scope);
    const PublisherKeys keys = key_ ? PublisherKeys{key_->Public()} : PublisherKeys{};
    if (key_)
        for (auto& p : VerifySiteSignatures(staged, keys)) problems.push_back(p);
    // The new manifest and record exist only in `files` so far, so they are handed over as staged.
    // The objects and deltas they name are read from the site, where WriteDeliveryData has already
    // put them.
    for (auto& p : VerifyDelivery(site_.root.string(), staged, keys, true, files))
        problems.push_back(p);
    if (!problems.empty()) {
        ReportProblems(problems, site_.root.string());
        std::printf("%s: nothing was changed\n", site_.root.string().c_str());
        return kExitProblems;
    }

    // Everything written beside its place first; then renamed: each archive (its signature
    // first), the other files, the lists, the site record last, each file before its signature.
    std::error_code ec;
    fs::create_directories(site_.Dat(), ec);
    if (ec) throw PublishError(site_.Dat().string() + ": " + ec.message());
    struct Move {
        fs::path from, to;
        bool archive;
    };
    std::vector<Move> moves;
    // Each temporary lies in the folder of its final place, so the rename stays within one file
    // system. It is noted in `temporaries_` before anything else can fail.
    const auto beside = [&](const std::string& path) {
        const fs::path place = site_.Launcher() / path;
        std::error_code ec;
        fs::create_directories(place.parent_path(), ec);
        const fs::path temp = WriteFileBeside(place, files[path]);
        temporaries_.push_back(temp);
        moves.push_back({temp, place, false});
    };
    // The order of `moves` is the order of renaming. With a key, an archive p.7z and a third
    // manifest, it runs: dat/p.7z.sig, dat/p.7z, delivery/manifest-3 and its .sig, each changed
    // list and its .sig, then the site record and its .sig.
    for (const std::string& name : archiveOrder_) {
        if (files.count("dat/" + name + ".sig")) beside("dat/" + name + ".sig");
        moves.push_back({archives_[name], site_.Archive(name), true});
    }
    for (const std::string& path : order) {
        beside(path);
        if (files.count(path + ".sig")) beside(path + ".sig");
    }
    for (const std::string& list : unsignedLists_)
        if (!lists_.count(list)) beside(list + ".sig");
    for (const Move& move : moves) {
        PutInPlace(move.from, move.to, move.archive);
        std::erase(temporaries_, move.from);
        // After the first rename, files in place may name the adopted objects. If a later rename
        // throws, the destructor must leave those objects alone; if the first one throws, they are
        // still removed.
        adopted_.clear();  // named now, or about to be
    }

    for (const auto& [path, hash] : signedFiles)
        std::printf("Launcher/%s: signed, SHA-256 %s\n", path.c_str(), HashText(hash).c_str());
    if (!key_ && !order.empty()) {
        // A signed site whose new files carry no signature: say how to sign them.
        bool signedSite = false;
        // One signature file beside any of the lists is enough to count the site as signed.
        for (const char* list : kSiteLists) {
            struct stat st {};
            if (::lstat((site_.Launcher() / (std::string(list) + ".sig")).c_str(), &st) == 0)
                signedSite = true;
        }
        if (signedSite) {
            std::vector<std::string> paths;
            for (const char* list : kSiteLists)
                if (lists_.count(list)) paths.push_back(list);
            for (const std::string& name : archiveOrder_) paths.push_back("dat/" + name);
            for (const std::string& path : order)
                if (!IsSiteList(path)) paths.push_back(path);
            std::printf(
                "warning: the site is signed, and without --key what this command wrote is not: "
                "a launcher that checks signatures refuses it until you sign it: %s\n",
                SignCommand(site_, "KEYFILE", paths).c_str());
        }
    }
    return ReportProblems({}, site_.root.string());
}
