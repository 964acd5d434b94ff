#include "archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "staging_writer.h"
#include "utf8_thread_locale.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingPrefix = ".zorv-staging-";

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Removes the staging folder however the extraction ends.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& gameDir) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(gameDir, ec)) {  // left by a crash
            if (entry.path().filename().string().rfind(kStagingPrefix, 0) == 0)
                fs::remove_all(entry.path(), ec);
        }
        std::string tmpl = (gameDir / (std::string(kStagingPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(tmpl.data()))
            throw ExtractError(std::string("cannot create a folder in the game folder: ") +
                               std::strerror(errno));
        path_ = tmpl;
    }
    ~StagingFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ArchiveText(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);  // may be NULL, e.g. for a truncated archive
    return text && *text ? text : fallback;
}

struct StagedEntry {
    std::string name;
    bool directory;
};

// Every folder on the way to `rel` inside `root` must be a real folder, never a link that
// could lead out of the game folder.
void CheckParents(const fs::path& root, const fs::path& rel) {
    fs::path at = root;
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        if (std::next(it) == rel.end()) break;
        at /= *it;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return;  // created fresh from here on
        if (S_ISLNK(st.st_mode))
            throw ExtractError(rel.string() + ": refusing to write through a link");
        if (!S_ISDIR(st.st_mode))
            throw ExtractError(rel.string() + ": " + at.filename().string() + " is not a folder");
    }
}

// Throws when `entry` cannot take its place in the game folder: a link or a file on the way, or
// a folder where a file goes (and the other way round). Changes nothing.
void CheckPlace(const fs::path& gameDir, const StagedEntry& entry) {
    const fs::path rel(entry.name);
    CheckParents(gameDir, rel);
    struct stat st {};
    if (::lstat((gameDir / rel).c_str(), &st) != 0) return;
    if (entry.directory && !S_ISDIR(st.st_mode))
        throw ExtractError(entry.name + ": a file stands where a folder goes");
    if (!entry.directory && S_ISDIR(st.st_mode))
        throw ExtractError(entry.name + ": a folder stands where a file goes");
}

void MoveIntoPlace(const fs::path& staging, const fs::path& gameDir, const StagedEntry& entry) {
    const fs::path rel(entry.name);
    const fs::path target = gameDir / rel;
    CheckPlace(gameDir, entry);  // again: the folder may have changed since the first look
    std::error_code ec;
    if (entry.directory) {
        fs::create_directories(target, ec);
        if (ec) throw ExtractError(entry.name + ": " + ec.message());
        return;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw ExtractError(entry.name + ": " + ec.message());
    if (::rename((staging / rel).c_str(), target.c_str()) != 0) {
        const int err = errno;
        if (err != EXDEV) throw ExtractError(entry.name + ": " + std::strerror(err));
        // Another file system mounted inside the game folder: copy, then replace atomically.
        const fs::path temp = target.string() + ".zorv-new";
        fs::copy_file(staging / rel, temp, fs::copy_options::overwrite_existing, ec);
        if (ec || ::rename(temp.c_str(), target.c_str()) != 0) {
            fs::remove(temp, ec);
            throw ExtractError(entry.name + ": " + std::strerror(ec ? ec.value() : errno));
        }
    }
}

}  // namespace

const char* UnsafeEntryNameReason(const std::string& name) {
    if (name.empty()) return "an entry has no name";
    if (name[0] == '/' || name[0] == '\\') return "absolute path";
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return "absolute path";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return "path leads out of the folder";
        start = end + 1;
    }
    return nullptr;
}

void ExtractArchive(const fs::path& archivePath, const fs::path& gameDir,
                    const std::atomic<bool>* stop) {
    Utf8ThreadLocale utf8;
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_format_7zip(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 20) != ARCHIVE_OK)
        throw ExtractError(archivePath.filename().string() + ": " +
                           ArchiveText(reader.get(), "not a readable 7z archive"));

    std::error_code ec;
    const fs::path realGameDir = fs::canonical(gameDir, ec);
    if (ec) throw ExtractError(gameDir.string() + ": " + ec.message());
    StagingFolder staging(realGameDir);

    // The staging folder is ours alone (mode 0700) and link entries are refused below, so no
    // link can stand in it: the per-component link check would only cost time. Links in the
    // game folder itself are checked when the files are moved into place.
    StagingWriter writer(ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    std::vector<StagedEntry> entries;
    std::set<std::string> seen;  // a name stored twice is installed once, as last written
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK)
            throw ExtractError(ArchiveText(reader.get(), "the archive is damaged"));
        const char* rawName = archive_entry_pathname(entry);
        if (!rawName) throw ExtractError("an entry's name cannot be read");
        std::string name = rawName;
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        if (const char* why = UnsafeEntryNameReason(name)) throw ExtractError(name + ": " + why);
        if (archive_entry_is_encrypted(entry))
            throw ExtractError(name + ": encrypted entries are not supported");
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            throw ExtractError(name + ": links and special files are not installed");

        const std::string stagedPath = (staging.path() / name).string();
        archive_entry_set_pathname(entry, stagedPath.c_str());
        writer.Header(entry, name);
        if (type == AE_IFREG) {
            const void* block;
            size_t size;
            la_int64_t offset;
            for (;;) {
                if (stop && stop->load()) throw ExtractError("stopped");
                const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                // A bad CRC comes back as a mere warning: anything but OK is a failure here.
                if (r != ARCHIVE_OK)
                    throw ExtractError(name + ": " + ArchiveText(reader.get(), "damaged data"));
                writer.Data(block, size, offset);
            }
        }
        writer.Finish();
        if (writer.Failed()) break;  // Close() tells why
        if (seen.insert(name).second) entries.push_back({name, type == AE_IFDIR});
    }
    writer.Close();
    if (entries.empty()) throw ExtractError(archivePath.filename().string() + ": empty archive");

    // Every place is checked before the first file moves, so a conflict replaces nothing.
    for (const auto& e : entries) CheckPlace(realGameDir, e);
    for (const auto& e : entries) MoveIntoPlace(staging.path(), realGameDir, e);
}
