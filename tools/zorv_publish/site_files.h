// Files of a site read without following any link: from the site's folder down, every folder on
// the way must be a real folder and the file a plain file. What is signed is what lies there,
// never what a link points at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "delivery/hash_text.h"  // HashText: the hash as sha256sum prints it
#include "files/file_in_folder.h"
#include "signature/content_hash.h"
#include "site_layout.h"

struct SiteFile {
    bool missing = false;    // nothing of that name (nothing else is set)
    std::string where, why;  // why it is not read, and where: "Launcher/dat", "a link ..."
    FileDescriptor fd;       // open when neither of the above
};

// Opens "Launcher/<path>" of the site (`path` such as "svl.evp" or "dat/patch1.7z").
SiteFile OpenSiteFile(const SiteLayout& site, const std::string& path);

// The hash of an open file, read once in large pieces. A file already hashed in this run and not
// changed since (same inode, size and times) is not read again. Throws PublishError naming `name`
// when it cannot be read.
ContentHash HashOpenFile(int fd, const std::string& name);

// The hash of the file at `path` (links followed: a file the tool made, or fetched), as above.
ContentHash HashFileAt(const std::string& path);

// The bytes of an open file; nothing when it holds more than `limit` or cannot be read.
std::optional<std::string> ReadOpenFile(int fd, std::size_t limit);
