#include "install/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "base/utf8_path.h"
#include "base/utf8_thread_locale.h"
#include "files/free_space_check.h"
#include "files/path_inside.h"
#include "files/staging_folder.h"
#include "install/entry_list_check.h"
#include "install/staged_archive.h"
#include "install/staged_install.h"
#include "install/staging_writer.h"
#include "platform/long_paths.h"
#include "sevenzip/byte_source.h"
#include "sevenzip/sevenzip_index.h"

namespace fs = std::filesystem;

namespace {

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReadDeleter>;

std::string ArchiveText(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);  // may be NULL, e.g. for a truncated archive
    return text && *text ? text : fallback;
}

Reader OpenArchive(const fs::path& path) {
    Reader reader(archive_read_new());
    archive_read_support_format_7zip(reader.get());
#ifdef _WIN32
    if (archive_read_open_filename_w(reader.get(), path.c_str(), 1 << 20) != ARCHIVE_OK)
#else
    if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 20) != ARCHIVE_OK)
#endif
        throw ExtractError(Utf8FromPath(path.filename()) + ": " +
                           ArchiveText(reader.get(), "not a readable 7z archive"));
    return reader;
}

void ThrowIfStopped(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw ExtractStopped();
}

// The next header, or nullptr at the end of the archive.
archive_entry* NextHeader(archive* reader) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(reader, &entry);
    if (rc == ARCHIVE_EOF) return nullptr;
    if (rc != ARCHIVE_OK) throw ExtractError(ArchiveText(reader, "the archive is damaged"));
    return entry;
}

// What libarchive reports of an entry, in the terms of the entry list check. libarchive
// 3.6.2 takes a 7z entry's mode from the high half of its attribute word; an archive made on
// Windows leaves that half empty, and then every file reads 0666 (0444 when read-only) and
// every folder 0777 (0555): those modes say "no Unix mode stored". An entry whose stored mode
// has permission bits but no file type (type 0) is a file unless its name marks a folder, as
// 7-Zip and bsdtar write it.
ListedEntry Listed(archive_entry* entry) {
    ListedEntry listed;
#ifdef _WIN32
    // From its UTF-16 form: the narrow one is in the ANSI code page, which cannot hold most
    // names outside ASCII.
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (!wide) throw ExtractError("an entry's name cannot be read");
    listed.rawName = Utf8FromPath(fs::path(wide));
#else
    const char* name = archive_entry_pathname(entry);  // the thread's locale is UTF-8
    if (!name) throw ExtractError("an entry's name cannot be read");
    listed.rawName = name;
#endif
    listed.encrypted = archive_entry_is_encrypted(entry);
    listed.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                      ? static_cast<std::uint64_t>(archive_entry_size(entry))
                      : 0;
    const mode_t perm = archive_entry_perm(entry) & 07777;
    const bool markedFolder =
        !listed.rawName.empty() && (listed.rawName.back() == '/' || listed.rawName.back() == '\\');
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            listed.kind = ListedKind::File;
            break;
        case AE_IFDIR:
            listed.kind = ListedKind::Folder;
            break;
        case 0:
            listed.kind = markedFolder ? ListedKind::Folder : ListedKind::File;
            break;
        case AE_IFLNK:
            listed.kind = ListedKind::Link;
            break;
        default:
            listed.kind = ListedKind::Other;
    }
    if (archive_entry_hardlink(entry)) listed.kind = ListedKind::Link;
    listed.hasUnixMode = listed.kind == ListedKind::File     ? perm != 0666 && perm != 0444
                         : listed.kind == ListedKind::Folder ? perm != 0777 && perm != 0555
                                                             : false;
    listed.mode = perm;
    if (archive_entry_mtime_is_set(entry))
        listed.mtime = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
    return listed;
}

// Part 1: the whole entry list, checked, without decoding any data.
EntryListCheck ListEntries(const fs::path& archivePath, const std::atomic<bool>* stop) {
    Reader reader = OpenArchive(archivePath);
    EntryListCheck list;
    while (archive_entry* entry = NextHeader(reader.get())) {
        ThrowIfStopped(stop);
        list.Add(Listed(entry));
    }
    if (list.entries().empty())
        throw ExtractError(Utf8FromPath(archivePath.filename()) + ": empty archive");
    return list;
}

// Part 2: every entry written under `staging`, as the list planned it.
void StageEntries(const fs::path& archivePath, const std::vector<PlannedEntry>& planned,
                  const fs::path& staging, const std::atomic<bool>* stop) {
    Reader reader = OpenArchive(archivePath);
    // The staging folder is ours alone (mode 0700) and link entries are refused, so no link
    // can stand in it: the per-component link check would only cost time. Links in the game
    // folder itself are checked before the moves.
    StagingWriter writer(ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::size_t index = 0;
    while (archive_entry* entry = NextHeader(reader.get())) {
        ThrowIfStopped(stop);
        const ListedEntry listed = Listed(entry);
        std::string name, why;
        if (index >= planned.size() || !NormaliseEntryName(listed.rawName, name, why) ||
            name != planned[index].name || listed.size != planned[index].size)
            throw ExtractError(Utf8FromPath(archivePath.filename()) +
                               ": changed while it was read");
        const PlannedEntry& plan = planned[index++];

#ifdef _WIN32
        archive_entry_copy_pathname_w(entry,
                                      PathInside(staging, plan.name).c_str());  // UTF-16 there
#else
        const std::string stagedPath = PathInside(staging, plan.name).string();
        archive_entry_set_pathname(entry, stagedPath.c_str());
#endif
        // The staged copy is written for this process alone; the final bits are set before the
        // move, and a folder must stay writable to let its files out.
        archive_entry_set_filetype(entry, plan.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, plan.directory ? 0700 : 0600);
        writer.Header(entry, plan.name);
        if (!plan.directory) {
            const void* block;
            size_t size;
            la_int64_t offset;
            for (;;) {
                ThrowIfStopped(stop);
                const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                // A bad CRC comes back as a mere warning: anything but OK is a failure here.
                if (r != ARCHIVE_OK)
                    throw ExtractError(plan.name + ": " +
                                       ArchiveText(reader.get(), "damaged data"));
                writer.Data(block, size, offset);
            }
        }
        writer.Finish();
        if (writer.Failed()) break;  // Close() tells why
    }
    writer.Close();
    if (index != planned.size())
        throw ExtractError(Utf8FromPath(archivePath.filename()) + ": changed while it was read");
}

}  // namespace

void ExtractArchive(const fs::path& archivePath, const fs::path& gameDir,
                    const std::atomic<bool>* stop) {
    Utf8ThreadLocale utf8;
    std::error_code ec;
    const fs::path realGameDir = RealPath(gameDir, ec);
    if (ec) throw ExtractError(Utf8FromPath(gameDir) + ": " + ec.message());

    // Our own reader first: it decodes on every core. libarchive reads what it does not decode.
    try {
        const sevenzip::FileSource source(archivePath);
        StagedArchive staged(source, Utf8FromPath(archivePath.filename()), realGameDir, stop);
        staged.Install(stop);
        return;
    } catch (const SevenZipUnsupported&) {
    }

    const EntryListCheck list = ListEntries(archivePath, stop);
    CheckFreeSpace(realGameDir, list.totalBytes(), list.entries().size());
    CheckPlaces(realGameDir, list.entries());
    ThrowIfStopped(stop);

    StagingFolder staging(realGameDir);
    try {
        StageEntries(archivePath, list.entries(), staging.path(), stop);
        InstallStaged(staging.path(), realGameDir, list.entries(), stop);
    } catch (const ExtractError& e) {
        RemoveStaging(staging, e.what());
        throw;
    }
    RemoveStaging(staging, "");
}
