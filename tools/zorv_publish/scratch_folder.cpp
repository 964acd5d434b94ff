/*
 * Makes a uniquely named folder on construction and deletes it, contents included, on destruction.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "publish_error.h"

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "zorv-publish-XXXXXX").string();
    // mkdtemp replaces the X's in tmpl itself, so tmpl then holds the real path.
    if (!::mkdtemp(tmpl.data()))
        throw PublishError(base.string() +
                           ": cannot make a temporary folder: " + std::strerror(errno));
    path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}
