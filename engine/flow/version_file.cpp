/*
 * Keeps the installed patch count as decimal text in one file of the game folder. The update flow
 * turns the text it reads into the index of the first patch to fetch, and stores the new count
 * after a patch installs. Reading can also write: when the file cannot be opened, a count of 0 is
 * stored.
 */
#include "flow/version_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>

#include "platform/long_paths.h"

namespace {
// Longest word that can be a version number: an int with its sign.
constexpr std::size_t kMaxVersionWord = 11;
}  // namespace

std::string ReadInstalledVersion(const std::filesystem::path& gameDir) {
    const auto path = gameDir / kVersionFileName;
    std::ifstream in(SystemPath(path), std::ios::binary);
    if (!in) {
        WriteInstalledVersion(gameDir, 0);
        return "0";
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());

    std::string last;
    std::size_t i = 0;
    while (i < content.size()) {
        while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
        const std::size_t start = i;
        while (i < content.size() && !std::isspace(static_cast<unsigned char>(content[i]))) ++i;
        // The last word wins: "3 12" followed by a newline gives "12", as the empty word after
        // trailing white space is skipped.
        if (i > start) last = content.substr(start, i - start);
    }
    if (last.size() > kMaxVersionWord) return "0";
    return last;
}

bool WriteInstalledVersion(const std::filesystem::path& gameDir, int version) {
    // Written beside it and renamed over it: a crash or a full disk never leaves it half written.
    const std::filesystem::path target = gameDir / kVersionFileName;
    const std::filesystem::path temp = gameDir / (std::string(kVersionFileName) + ".zorv-new");
    // O_TRUNC reuses a leftover from an interrupted write; O_NOFOLLOW makes the open fail if a
    // link has that name.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = std::to_string(version);
    // A short write counts as failure, and the data is flushed before the rename can expose it.
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    // close() stands first so the descriptor is released even when writing failed.
    if (::close(fd) == 0 && written && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

int VersionNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The bound is one above INT_MAX so that "-2147483648" is still read exactly; without the
        // sign it is clamped to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) break;  // stays far from overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
