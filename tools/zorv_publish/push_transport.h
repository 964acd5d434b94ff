// Copying files of a site folder to where players read it, with a real tool rather than a
// protocol of ours: rsync (a local folder, or [user@]host:path over ssh) or rclone (S3-compatible
// stores, Azure, Google Cloud Storage, B2, WebDAV, SFTP: "rclone:REMOTE:PATH", a remote set up
// with `rclone config` or RCLONE_CONFIG_* variables).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PushTransport {
public:
    virtual ~PushTransport() = default;

    // The transport for `destination`: "rclone:..." for rclone, anything else for rsync. Throws
    // PublishError when its program is not installed. `bandwidth` (rsync's and rclone's own
    // --bwlimit value, e.g. "500K"), empty for none.
    static std::unique_ptr<PushTransport> For(const std::string& destination,
                                              const std::string& bandwidth);

    // Copies `files` (paths under `site`) to the same paths under the destination, making the
    // folders they need. `immutable`: a file the destination has at the same size is left as it
    // is; otherwise files are compared by their bytes (never by size and time alone: two
    // versions of a small file often share both). With `together`, the files are put in place
    // at the end, each by a rename, as nearly at once as the tool can. A file is never visible
    // half-written. Throws PublishError, with the tool's own words, when the copy fails.
    virtual void Copy(const std::filesystem::path& site, const std::vector<std::string>& files,
                      bool immutable, bool together) = 0;

    // "rsync" or "rclone", for messages.
    virtual const char* Name() const = 0;
};
