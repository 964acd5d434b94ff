/*
 * Accepts a name only when normalising leaves it unchanged and the platform's own path parser then
 * finds the same number of plain components in it; the join to the folder comes after both tests.
 */
#include "files/path_inside.h"

#include <iterator>

#include "base/errors.h"
#include "base/utf8_path.h"
#include "files/entry_names.h"

std::filesystem::path PathInside(const std::filesystem::path& folder, const std::string& relative) {
    std::string normal, why;
    if (!NormaliseEntryName(relative, normal, why) || normal != relative)
        throw FileError(relative + ": " + (why.empty() ? "not a name inside the folder" : why));
    const std::filesystem::path rel = PathFromUtf8(relative);
    // One more than the slashes: "a/b/c" has two, so the parsed path must yield three parts.
    std::ptrdiff_t components = 1;
    for (const char c : relative) components += c == '/';
    bool plain = !rel.has_root_name() && !rel.has_root_directory() &&
                 std::distance(rel.begin(), rel.end()) == components;
    for (const std::filesystem::path& part : rel)
        plain = plain && part != "." && part != ".." && !part.has_root_name();
    if (!plain) throw FileError(relative + ": not a name inside the folder");
    return folder / rel;
}
