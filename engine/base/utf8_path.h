// Names the engine handles (archive entries, list and manifest paths, messages) are UTF-8; paths
// are bytes on Linux and UTF-16 on Windows, where std::filesystem reads and writes a std::string
// in the ANSI code page. These convert between the two as UTF-8 on every system (on Linux they
// are the plain constructor and string(), as before).
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathFromUtf8(const std::string& name) {
#ifdef _WIN32
    try {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    } catch (const std::filesystem::filesystem_error&) {
        return std::filesystem::path(name);  // not UTF-8 (an archive's name from its address)
    }
#else
    return std::filesystem::path(name);
#endif
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.string();
#endif
}
