#include "push_transport.h"

#include <fstream>

#include "program_run.h"
#include "publish_error.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRclonePrefix = "rclone:";

// The tool's files-from list: one path a line, relative to the site folder.
fs::path WriteFileList(const ScratchFolder& scratch, const std::vector<std::string>& files) {
    const fs::path list = scratch.path() / "files";
    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    for (const std::string& f : files) out << f << '\n';
    out.close();
    if (!out) throw PublishError("cannot write the list of files to copy: " + list.string());
    return list;
}

void Run(const fs::path& program, const std::vector<std::string>& args, const char* name) {
    const ProgramResult result = RunProgram(program, args, fs::current_path());
    if (result.exitCode != 0)
        throw PublishError(std::string(name) + " failed (exit " + std::to_string(result.exitCode) +
                           "):\n" + result.output);
}

fs::path Need(const char* program, const char* package) {
    const fs::path found = FindProgram(program);
    if (found.empty())
        throw PublishError(std::string(program) + " is not installed (Debian package " + package +
                           ")");
    return found;
}

class Rsync : public PushTransport {
public:
    Rsync(std::string destination, std::string bandwidth)
        : program_(Need("rsync", "rsync")),
          destination_(std::move(destination)),
          bandwidth_(std::move(bandwidth)) {
        while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
    }

    void Copy(const fs::path& site, const std::vector<std::string>& files, bool immutable,
              bool together) override {
        ScratchFolder scratch;
        // -r with --files-from makes the folders on the way (--mkpath the destination itself); -t
        // keeps the times a web server answers Last-Modified with. Links and special files never
        // reach here. rsync writes each file beside its place and renames it there.
        std::vector<std::string> args = {"rsync", "-rt", "--mkpath",
                                         "--files-from=" + WriteFileList(scratch, files).string(),
                                         immutable ? "--size-only" : "--checksum"};
        if (together) args.push_back("--delay-updates");
        if (!bandwidth_.empty()) args.push_back("--bwlimit=" + bandwidth_);
        args.push_back("--");
        args.push_back(site.string() + "/");
        args.push_back(destination_ + "/");
        Run(program_, args, "rsync");
    }

    const char* Name() const override { return "rsync"; }

private:
    fs::path program_;
    std::string destination_;
    std::string bandwidth_;
};

class Rclone : public PushTransport {
public:
    Rclone(std::string remote, std::string bandwidth)
        : program_(Need("rclone", "rclone")),
          remote_(std::move(remote)),
          bandwidth_(std::move(bandwidth)) {
        while (remote_.size() > 1 && remote_.back() == '/') remote_.pop_back();
    }

    void Copy(const fs::path& site, const std::vector<std::string>& files, bool immutable,
              bool together) override {
        if (immutable) {
            // Not yet named by anything a player reads: copied straight to their places.
            CopyFiles(site, files, remote_, {"--size-only"});
            return;
        }
        // Some stores (SFTP) show a file while rclone writes it: these go under a folder of
        // their own first, then each is moved into place, a rename where the store has one.
        const std::string staging = remote_ + "/" + kStaging;
        CopyFiles(site, files, staging, {"--ignore-times"});
        for (const std::string& f : files)
            Run(program_, {"rclone", "moveto", "--", staging + "/" + f, remote_ + "/" + f},
                "rclone");
        Run(program_, {"rclone", "rmdirs", "--", staging}, "rclone");
        (void)together;  // one file after the other, in the list's order: the nearest rclone has
    }

    const char* Name() const override { return "rclone"; }

private:
    static constexpr const char* kStaging = ".zorv-push";

    void CopyFiles(const fs::path& site, const std::vector<std::string>& files,
                   const std::string& to, std::vector<std::string> compare) {
        ScratchFolder scratch;
        std::vector<std::string> args = {"rclone", "copy", "--files-from-raw",
                                         WriteFileList(scratch, files).string(), "--no-traverse"};
        args.insert(args.end(), compare.begin(), compare.end());
        if (!bandwidth_.empty()) args.insert(args.end(), {"--bwlimit", bandwidth_});
        args.push_back("--");
        args.push_back(site.string());
        args.push_back(to);
        Run(program_, args, "rclone");
    }

    fs::path program_;
    std::string remote_;
    std::string bandwidth_;
};

}  // namespace

std::unique_ptr<PushTransport> PushTransport::For(const std::string& destination,
                                                  const std::string& bandwidth) {
    if (destination.rfind(kRclonePrefix, 0) == 0) {
        const std::string remote = destination.substr(std::string(kRclonePrefix).size());
        if (remote.empty() || remote[0] == '-')
            throw PublishError(destination + ": give rclone:REMOTE:PATH");
        return std::make_unique<Rclone>(remote, bandwidth);
    }
    if (destination.empty() || destination[0] == '-')
        throw PublishError(
            "give the destination: a folder, [user@]host:path or rclone:REMOTE:PATH");
    return std::make_unique<Rsync>(destination, bandwidth);
}
