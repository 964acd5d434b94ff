// How every command changes a site: one place, so that whatever must come before and after a
// write is done the same way for every command. A command states what it writes; nothing of it
// lies on the site until the site as it will be has passed the whole check (the lists, every
// archive's presence, the new archives installed in depth, and with --key every signature).
// When that check fails, or the command fails before, the site is left exactly as it was.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "invocation.h"
#include "signature/secret_key.h"
#include "site_layout.h"
#include "site_signing.h"

// Options that every writing command takes besides its own: value options, flags, and the text
// the usage shows for them.
const std::vector<std::string>& WritingOptions();
const std::vector<std::string>& WritingFlags();
const char* WritingUsage();

class SiteWrite {
public:
    // Before any work: with --key, reads the key and checks that every list of the site carries
    // a signature that holds under it (or none, with --sign-unsigned-lists: those lists are
    // signed as they are). Throws PublishError, saying what to run, when they do not.
    SiteWrite(const SiteLayout& site, const Invocation& args);
    ~SiteWrite();  // removes whatever was made and not put in place
    SiteWrite(const SiteWrite&) = delete;
    SiteWrite& operator=(const SiteWrite&) = delete;

    // The new bytes of a file under Launcher/ (a list, a manifest), written by Finish.
    void Replace(const std::filesystem::path& file, std::string bytes);

    // Files (and folders) that the command already made on the site, named by their content and
    // named by nothing yet (delivery objects and deltas): removed unless Finish puts the rest in
    // place.
    void Adopt(const std::vector<std::filesystem::path>& created);

    // Makes the archive `name` under Launcher/dat/ (see MakeArchive) beside its place, where
    // Finish puts it. With --key, first checks that every archive the lists keep naming carries a
    // signature that holds under the key: call Replace for the lists before.
    void MakeArchive(const std::string& name, const std::filesystem::path& fromDir,
                     const std::vector<std::string>& entries);

    // Adds the next site record to what is written (a site with delivery data) and checks the
    // site as it will be. With a problem: prints the problems, changes nothing and answers
    // kExitProblems. Otherwise puts everything in place (signed with --key), prints what was
    // signed, and answers kExitOk.
    int Finish();

private:
    void CheckKeptArchives();
    // The text of the refusal for files whose signatures do not hold, with what to run.
    std::string Refusal(const std::vector<SignedFile>& failing) const;
    std::string Where(const std::filesystem::path& file) const;  // "vsl.evp", "dat/patch1.7z"

    SiteLayout site_;
    std::optional<std::string> keyFile_;
    std::optional<SecretKey> key_;
    bool signUnsignedLists_ = false;
    bool archivesChecked_ = false;
    std::map<std::string, std::string> keptLists_;  // "svl.evp" -> bytes, as checked
    std::set<std::string> unsignedLists_;           // found without a signature, to be signed
    std::vector<SignedFile> failingArchives_;       // kept, their signatures not holding
    std::map<std::string, std::string> lists_;      // "vsl.evp", "delivery/..." -> new bytes
    std::vector<std::string> listOrder_;
    std::map<std::string, std::filesystem::path> archives_;  // "patch2.7z" -> made beside
    std::vector<std::string> archiveOrder_;
    std::vector<std::filesystem::path> temporaries_;  // removed at the end unless put in place
    std::vector<std::filesystem::path> adopted_;      // removed at the end unless finished
};
