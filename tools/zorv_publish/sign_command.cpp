// zorv-publish sign SITE --key FILE [--public-key KEY]... [FILE]...: signs the lists, the archives
// and the delivery data's record and manifests of an existing site, then checks the site and its
// signatures as a launcher with that key would.
//
// It is what a publisher runs after a key leak, when the copy on the site may be the one that was
// tampered with: a file is signed only when its present signature holds under the key or a
// --public-key, or when the publisher names it, having checked it. Anything else is refused and
// named, and then nothing is signed at all. Links are never followed, even when named. The
// SHA-256 of each file signed is printed, to compare with the publisher's own copies.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "atomic_write.h"
#include "commands.h"
#include "publish_error.h"
#include "site_files.h"
#include "site_signing.h"

namespace fs = std::filesystem;

int RunSign(const Invocation& args) {
    const auto keyFile = args.Value("--key");
    if (args.words.empty() || !keyFile) {
        std::fputs("zorv-publish sign: give the site folder and --key FILE\n", stderr);
        return kExitUsage;
    }
    const SiteLayout site{args.words[0]};
    std::set<std::string> named;
    for (std::size_t i = 1; i < args.words.size(); ++i) {
        const auto path = SignablePathOf(args.words[i]);
        if (!path) {
            std::fprintf(stderr,
                         "zorv-publish sign: \"%s\" names no file that sign covers (name them as "
                         "under Launcher/: svl.evp, dat/patch1.7z, site.rec, "
                         "delivery/manifest-3)\n",
                         args.words[i].c_str());
            return kExitUsage;
        }
        named.insert(*path);
    }
    const SecretKey key = ReadKeyOption(*keyFile);
    PublisherKeys keys = {key.Public()};
    const auto publicKeys = args.values.find("--public-key");
    if (publicKeys != args.values.end())
        for (const PublicKey& k : ParseKeyOptions(publicKeys->second)) keys.push_back(k);

    std::vector<SiteProblem> refused;
    const std::vector<std::string> paths = SignablePaths(site, refused);
    for (const std::string& path : named) {
        const std::string where = "Launcher/" + path;
        bool found = std::find(paths.begin(), paths.end(), path) != paths.end();
        for (const SiteProblem& r : refused)  // refused itself, or a linked folder on the way
            if (r.where == where || where.rfind(r.where + "/", 0) == 0) found = true;
        if (!found) throw PublishError(where + ": no such file on the site; nothing was signed");
    }

    struct ToSign {
        std::string path;
        ContentHash hash;
        bool asNamed;
    };
    std::vector<ToSign> toSign;
    std::vector<std::string> missing;    // without a signature
    bool doNotHold = false;              // a signature there that does not hold
    bool cannotSign = !refused.empty();  // a link, or what cannot be read
    for (const std::string& path : paths) {
        const SignedFile file = CheckSignedFile(site, path, keys);
        if (!file.present) {
            refused.push_back({"Launcher/" + path, "gone while it was read"});
            cannotSign = true;
        } else if (file.unusable) {
            refused.push_back(*file.unusable);
            cannotSign = true;
        } else if (file.status == SignatureStatus::Good) {
            toSign.push_back({path, file.hash, false});
        } else if (named.count(path)) {
            toSign.push_back({path, file.hash, true});
        } else {
            const bool isMissing = file.status == SignatureStatus::Missing;
            refused.push_back(SignatureProblem(file, true));
            if (isMissing)
                missing.push_back(path);
            else
                doNotHold = true;
        }
    }
    if (!refused.empty()) {
        std::string text = "nothing was signed:\n";
        for (const SiteProblem& r : refused) text += "  " + r.where + ": " + r.what + "\n";
        std::vector<std::string> hints;
        if (!missing.empty() || doNotHold)
            hints.push_back(
                "check each file whose signature does not hold under the key of --key (or a "
                "--public-key) against your own copy of it (sha256sum prints the same SHA-256); to "
                "sign one you have checked, name it: " +
                SignCommand(site, *keyFile,
                            missing.empty() ? std::vector<std::string>{"FILE..."} : missing));
        if (doNotHold)
            hints.push_back(
                "a signature that does not hold means the file changed after it was signed, or "
                "another key signed it (--public-key KEY vouches for what an earlier key of yours "
                "signed)");
        if (cannotSign)
            hints.push_back(
                "a link (or anything but a plain file) is never signed, named or not: put the file "
                "itself in its place");
        if (hints.empty()) text.pop_back();
        for (std::size_t i = 0; i < hints.size(); ++i) text += (i ? "\n" : "") + hints[i];
        throw PublishError(text);
    }

    // Every signature written beside its place, then each renamed into place.
    std::vector<std::pair<fs::path, fs::path>> moves;
    struct Temporaries {
        std::vector<fs::path> paths;
        ~Temporaries() {
            for (const auto& p : paths) ::unlink(p.c_str());
        }
    } temporaries;
    for (const ToSign& file : toSign) {
        const fs::path place = site.Launcher() / (file.path + ".sig");
        const fs::path temp = WriteFileBeside(place, SignFile(key, file.path, file.hash));
        temporaries.paths.push_back(temp);
        moves.emplace_back(temp, place);
    }
    for (const auto& [temp, place] : moves) {
        if (::rename(temp.c_str(), place.c_str()) != 0)
            throw PublishError(place.string() + ": " + std::strerror(errno));
        std::erase(temporaries.paths, temp);
    }
    for (const ToSign& file : toSign)
        std::printf("Launcher/%s: %s, SHA-256 %s\n", file.path.c_str(),
                    file.asNamed ? "signed as named" : "signed", HashText(file.hash).c_str());
    std::printf("%s: %zu file%s signed with key %s\n", site.root.string().c_str(), toSign.size(),
                toSign.size() == 1 ? "" : "s", KeyId(key.Public()).c_str());

    auto source = SiteSource::Open(site.root.string());
    VerifyScope scope;
    scope.deepArchives.emplace();  // the archives are looked for, not installed again
    std::vector<SiteProblem> problems = VerifySite(*source, scope);
    for (auto& p : VerifySiteSignatures(*source, {key.Public()})) problems.push_back(p);
    return ReportProblems(problems, site.root.string());
}
