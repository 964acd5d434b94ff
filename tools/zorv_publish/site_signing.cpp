/*
 * Finds the files of a site that can be signed, checks the signatures beside them and words the
 * problems for the publisher. There are two ways in: SignablePaths and CheckSignedFile work on a
 * local folder and follow no links, while VerifySiteSignatures goes through a SiteSource, which
 * may be a folder or a web address. Both ways hash the content and hand the hash, the path under
 * Launcher/ and the signature text to VerifySignature. The path is part of that check, so it must
 * have the same form everywhere: "svl.evp" or "dat/patch1.7z", without "Launcher/".
 */
#include "site_signing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"
#include "delivery/site_paths.h"
#include "publish_error.h"
#include "signature/signature_fetch.h"
#include "signature/signature_file.h"
#include "site_files.h"
#include "site_lists.h"

namespace fs = std::filesystem;

namespace {

// A word as a shell reads it back unchanged.
std::string ShellWord(const std::string& word) {
    // An empty word does not count as plain: unquoted it would vanish from the command line and
    // shift the words after it.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("/._-+:=@,", c) != nullptr;
    });
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The quoted fields of a list, by the launcher's rule: every double quote counts.
std::vector<std::string> QuotedFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Whatever stands between two fields, line breaks included, is skipped, and a last quote
    // without a partner ends the search: "a" "b" "c gives a and b.
    for (;;) {
        const std::size_t open = text.find('"', at);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        fields.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return fields;
}

// A signature file on the site: read from the folder, or fetched as the launcher fetches it.
std::optional<std::string> SiteSignature(SiteSource& source, const std::string& launcherPath) {
    const std::string dat = source.Where("");  // "Launcher/dat/" or "<base>/Launcher/dat/"
    // The start of the location tells a web source from a folder. Dropping the last four
    // characters, "dat/", leaves "<base>/Launcher/", to which a path such as "svl.evp" or
    // "dat/patch1.7z" can be added.
    if (dat.rfind("http://", 0) == 0 || dat.rfind("https://", 0) == 0)
        return FetchSignatureFile(dat.substr(0, dat.size() - 4) + launcherPath + ".sig",
                                  "zorv-publish");
    std::string bytes, why;
    // List takes any path under the site, so it serves for signature files too. A failure becomes
    // "no signature" and the reason in `why` is dropped.
    if (!source.List("/Launcher/" + launcherPath + ".sig", bytes, why)) return std::nullopt;
    return bytes;
}

}  // namespace

bool IsSiteList(const std::string& name) {
    return std::find(std::begin(kSiteLists), std::end(kSiteLists), name) != std::end(kSiteLists);
}

// Callers should look at `present` first, then `unusable`, and at `status` last: on the early
// returns it still holds its initial Missing, which says nothing about the signature.
SignedFile CheckSignedFile(const SiteLayout& site, const std::string& path,
                           const PublisherKeys& keys) {
    SignedFile out;
    out.path = path;
    SiteFile file = OpenSiteFile(site, path);
    if (file.missing) return out;
    out.present = true;
    if (!file.why.empty()) {
        out.unusable = SiteProblem{file.where, file.why};
        return out;
    }
    const std::string where = "Launcher/" + path;
    if (IsSiteList(path)) {
        // The limit is half of the largest size_t, in effect none. Bytes and hash come from this
        // one read, so a caller that uses the bytes works on exactly what was hashed.
        const auto bytes = ReadOpenFile(file.fd.get(), static_cast<std::size_t>(-1) / 2);
        if (!bytes) {
            out.unusable = SiteProblem{where, "cannot be read"};
            return out;
        }
        out.bytes = *bytes;
        out.hash = HashContent(out.bytes);
    } else {
        // Archives can be large, so they are hashed through the open descriptor and `bytes` stays
        // empty.
        out.hash = HashOpenFile(file.fd.get(), where);
    }

    std::optional<std::string> signature;
    SiteFile sig = OpenSiteFile(site, path + ".sig");
    if (!sig.why.empty()) {
        out.unusable = SiteProblem{sig.where, sig.why};
        return out;
    }
    if (!sig.missing) {
        // A longer file is no signature: what was read of it reads as malformed.
        signature = ReadOpenFile(sig.fd.get(), kMaxSignatureFileSize);
        // ReadOpenFile answers nothing for a file that is too long, and passing that on would
        // report the signature as missing although a file lies there.
        if (!signature) signature = std::string(kMaxSignatureFileSize + 1, ' ');
    }
    out.status = VerifySignature(keys, path, out.hash, signature);
    return out;
}

// Meant for a file that is present and whose check failed; an unusable file keeps its own place
// and reason, and then `withHash` has no effect.
SiteProblem SignatureProblem(const SignedFile& file, bool withHash) {
    if (file.unusable) return *file.unusable;
    std::string what = SignatureReason(file.status);
    if (withHash) what += " (" + file.path + ": SHA-256 " + HashText(file.hash) + ")";
    return {"Launcher/" + file.path + ".sig", what};
}

std::vector<std::string> SignablePaths(const SiteLayout& site, std::vector<SiteProblem>& refused) {
    struct stat st {};
    // lstat looks at the entry itself, so a linked Launcher/ is seen as a link and refused below
    // instead of being entered.
    if (::lstat(site.Launcher().c_str(), &st) != 0 ||
        (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)))
        throw PublishError(site.root.string() + ": no site here (zorv-publish init makes one)");
    if (S_ISLNK(st.st_mode)) {
        refused.push_back({"Launcher", "a link (links are never followed)"});
        return {};
    }
    std::vector<std::string> paths;
    // Sorts one entry into `paths` or `refused`. An entry that is not there, or that is a folder,
    // goes into neither, so optional files need no check beforehand.
    const auto take = [&](const fs::path& file, const std::string& path) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) return;
        if (S_ISREG(st.st_mode))
            paths.push_back(path);
        else if (S_ISLNK(st.st_mode))
            refused.push_back({"Launcher/" + path, "a link (links are never followed)"});
        else if (!S_ISDIR(st.st_mode))
            refused.push_back({"Launcher/" + path, "not a plain file"});
    };
    for (const char* list : kSiteLists) take(site.Launcher() / list, list);
    // The delivery data's signed files: the site record and every version's manifest.
    take(site.Launcher() / kSiteRecordPath, kSiteRecordPath);
    const fs::path delivery = site.Launcher() / kDeliveryFolder;
    if (::lstat(delivery.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            refused.push_back(
                {"Launcher/" + std::string(kDeliveryFolder),
                 S_ISLNK(st.st_mode) ? "a link (links are never followed)" : "not a folder"});
        } else {
            std::error_code ec;
            std::vector<std::string> manifests;
            for (const auto& entry : fs::directory_iterator(delivery, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("manifest-", 0) == 0 && entry.path().extension() != ".sig")
                    manifests.push_back(std::string(kDeliveryFolder) + "/" + name);
            }
            // `ec` tells whether the folder could be opened; if not, the loop ran zero times and
            // the result would look like a folder without manifests.
            if (ec) throw PublishError(delivery.string() + ": " + ec.message());
            // Directory order is unspecified, so sorting makes the result repeatable. It compares
            // text, not numbers: manifest-10 comes before manifest-2.
            std::sort(manifests.begin(), manifests.end());
            for (const std::string& path : manifests) take(site.Launcher() / path, path);
        }
    }
    // A site without Launcher/dat/ is no error here; what was found so far is the answer.
    if (::lstat(site.Dat().c_str(), &st) != 0) return paths;
    if (!S_ISDIR(st.st_mode)) {
        refused.push_back({"Launcher/dat", S_ISLNK(st.st_mode) ? "a link (links are never followed)"
                                                               : "not a folder"});
        return paths;
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(site.Dat(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.' && entry.path().extension() != ".sig") names.push_back(name);
    }
    if (ec) throw PublishError(site.Dat().string() + ": " + ec.message());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) take(site.Dat() / name, "dat/" + name);
    return paths;
}

// Judges the word by its form alone and does not look at the disk, so a path returned here may
// still name a file that is missing.
std::optional<std::string> SignablePathOf(const std::string& word) {
    std::string path = word;
    if (path.rfind("Launcher/", 0) == 0) path.erase(0, 9);
    if (IsSiteList(path) || path == kSiteRecordPath) return path;
    const std::string manifests = std::string(kDeliveryFolder) + "/manifest-";
    // At least one digit and nothing but digits must follow: "delivery/manifest-3" is taken,
    // "delivery/manifest-" and "delivery/manifest-3a" are not.
    if (path.rfind(manifests, 0) == 0 && path.size() > manifests.size() &&
        path.find_first_not_of("0123456789", manifests.size()) == std::string::npos)
        return path;
    if (path.rfind("dat/", 0) == 0) {
        const std::string name = path.substr(4);
        // The same names that SignablePaths leaves out are turned down here, and a further slash
        // too, since it lists direct entries of Launcher/dat/ alone.
        if (!name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
            fs::path(name).extension() != ".sig")
            return path;
    }
    return std::nullopt;
}

std::set<std::string> ArchivesNamedBy(const std::string& listName, const std::string& bytes) {
    const std::vector<std::string> fields = QuotedFields(bytes);
    // `step` is the number of fields in a record and `first` the place of the archive in it:
    // fields 3, 7, 11 for servers, 2, 5, 8 for file checks, each field for versions. Records are
    // told apart by counting, so a missing field shifts all that follow.
    const std::size_t step = listName == "svl.evp" ? 4 : listName == "ipl.evp" ? 3 : 1;
    const std::size_t first = listName == "svl.evp" ? 3 : listName == "ipl.evp" ? 2 : 0;
    std::set<std::string> archives;
    for (std::size_t i = first; i < fields.size(); i += step)
        if (!fields[i].empty()) archives.insert(fields[i]);
    return archives;
}

std::string SignCommand(const SiteLayout& site, const std::string& keyFile,
                        const std::vector<std::string>& paths) {
    std::string command =
        "zorv-publish sign " + ShellWord(site.root.string()) + " --key " + ShellWord(keyFile);
    for (const std::string& path : paths) command += " " + ShellWord(path);
    return command;
}

std::vector<SiteProblem> VerifySiteSignatures(SiteSource& source, const PublisherKeys& keys) {
    std::vector<SiteProblem> problems;
    // A signature that cannot be fetched or checked becomes a problem of that file, and the
    // remaining files are still looked at.
    const auto check = [&](const std::string& path, const ContentHash& hash) {
        try {
            const SignatureStatus status =
                VerifySignature(keys, path, hash, SiteSignature(source, path));
            if (status != SignatureStatus::Good)
                problems.push_back({"Launcher/" + path + ".sig", SignatureReason(status)});
        } catch (const std::exception& e) {
            problems.push_back({"Launcher/" + path + ".sig", e.what()});
        }
    };
    std::set<std::string> archives;
    for (const char* list : kSiteLists) {
        std::string bytes, why;
        if (!source.List(std::string("/Launcher/") + list, bytes, why)) continue;
        check(list, HashContent(bytes));
        // The set keeps one entry per name, so an archive named by several lists is obtained and
        // hashed once.
        archives.merge(ArchivesNamedBy(list, bytes));
    }
    for (const std::string& name : archives) {
        fs::path local;
        std::string why;
        if (!source.Archive(name, local, why)) continue;
        check("dat/" + name, HashFileAt(local.string()));
    }
    return problems;
}

SecretKey ReadKeyOption(const std::string& file) {
    try {
        return SecretKey::ReadFile(file);
    } catch (const FileError& e) {
        // A FileError is passed on as a PublishError that also names the option; other exceptions
        // go through unchanged.
        throw PublishError(std::string("--key ") + e.what());
    }
}

// No texts give an empty key set, and the first text that does not parse ends the whole call.
PublisherKeys ParseKeyOptions(const std::vector<std::string>& texts) {
    PublisherKeys keys;
    for (const std::string& text : texts) {
        PublicKey key;
        std::string why;
        if (!ParsePublicKey(text, key, why)) throw PublishError("--public-key: " + why);
        keys.push_back(key);
    }
    return keys;
}
