#include "archive_maker.h"

#include <fstream>

#include "atomic_write.h"
#include "program_run.h"
#include "publish_error.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

const std::vector<std::string>& ArchiveSettings() {
    static const std::vector<std::string> settings = {
        "-t7z",      "-m0=LZMA2:c=32m", "-mx=5", "-mf=off", "-mmt=on", "-ms=64m", "-mhe=off",
        "-snl",  // links stored as links, never followed (and then refused)
        "-spd",  // names are names, never wildcards
        "-r-",   // only what is listed (a listed folder still brings its contents)
        "-scsUTF-8", "-sccUTF-8",       "-bso0", "-bsp0",   "-y",
    };
    return settings;
}

fs::path MakeArchiveBeside(const fs::path& archive, const fs::path& fromDir,
                           const std::vector<std::string>& entries) {
    if (entries.empty()) throw PublishError(archive.string() + ": nothing to put in it");
    const fs::path sevenZip = FindProgram("7zz");
    if (sevenZip.empty()) throw PublishError("7zz (7-Zip) is not installed: apt-get install 7zip");
    std::error_code ec;
    if (fs::exists(archive, ec)) throw PublishError(archive.string() + ": already exists");

    ScratchFolder scratch;
    const fs::path listFile = scratch.path() / "entries.txt";
    {
        std::ofstream list(listFile, std::ios::binary);
        for (const auto& name : entries) {
            if (name.empty() || name.find_first_of("\r\n") != std::string::npos || name[0] == '/' ||
                name.find('\0') != std::string::npos)
                throw PublishError("\"" + name + "\": a name that cannot be archived");
            list << name << '\n';
        }
        if (!list) throw PublishError(listFile.string() + ": cannot be written");
    }
    // Made under a name of its own beside the target.
    fs::path temp = SiblingTempPath(archive);
    temp += ".7z";
    std::vector<std::string> args = {"7zz", "a"};
    args.insert(args.end(), ArchiveSettings().begin(), ArchiveSettings().end());
    // Both paths are absolute, so neither can be taken for a switch ("--" would also end the
    // reading of list files).
    args.push_back(fs::absolute(temp).string());
    args.push_back("@" + fs::absolute(listFile).string());
    const ProgramResult result = RunProgram(sevenZip, args, fromDir);
    if (result.exitCode != 0) {
        fs::remove(temp, ec);
        throw PublishError("7zz failed (exit " + std::to_string(result.exitCode) + ") making " +
                           archive.string() + ":\n" + result.output);
    }
    return temp;
}

void MakeArchive(const fs::path& archive, const fs::path& fromDir,
                 const std::vector<std::string>& entries) {
    const fs::path temp = MakeArchiveBeside(archive, fromDir, entries);
    if (::rename(temp.c_str(), archive.c_str()) != 0) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw PublishError(archive.string() + ": cannot be renamed into place");
    }
}
