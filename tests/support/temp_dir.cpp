#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/staging_folder.h"

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The engine's own removal: folders made read-only by a test become writable first, links
    // are removed and never followed, and folders deeper than Windows' classic 260 characters
    // are read whole (std::filesystem's walk of them on Windows reads past its buffer).
    std::string ignored;
    RemoveTree(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // The standard fixes mt19937's sequence, so a seed gives the same bytes on every platform.
    std::mt19937 rng(seed);
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}
