/*
 * Hands the path calls to std::filesystem through its error_code overloads, so that a failed call
 * is answered and not thrown.
 */
#include <cerrno>
#include <system_error>

#include "platform/long_paths.h"

namespace fs = std::filesystem;

fs::path SystemPath(const fs::path& path) {
    return path;
}

int FolderNames(const fs::path& folder, std::vector<fs::path>& names) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.push_back(it->path().filename());
    return ec.value();  // errno values on Linux
}

int CreateFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder already there is no error to create_directories, so file_exists becomes the ENOTDIR
    // of the header.
    if (ec == std::errc::file_exists) return ENOTDIR;
    return ec.value();
}

fs::path RealPath(const fs::path& path, std::error_code& ec) {
    return fs::canonical(path, ec);
}
