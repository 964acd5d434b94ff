/*
 * Maps a stem to a plain archive name, then counts upwards until the site has no file of that
 * name.
 */
#include "archive_names.h"

#include <system_error>

std::string FreeArchiveName(const SiteLayout& site, const std::string& stem) {
    std::string plain;
    for (unsigned char c : stem) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        plain.push_back(keep ? static_cast<char>(c) : '_');
    }
    // The cut comes before the number and ".7z" are added, so a long stem cannot push them off.
    if (plain.size() > 200) plain.resize(200);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string name = plain + (n == 1 ? "" : "_" + std::to_string(n)) + ".7z";
        if (!std::filesystem::exists(site.Archive(name), ec)) return name;
    }
}
