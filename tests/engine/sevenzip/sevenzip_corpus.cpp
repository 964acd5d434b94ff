/*
 * Builds test folders with repeatable contents, packs and unpacks them through the external `7zz`
 * program, and compares two folders on disk. The content makers take a seed and draw from a
 * generator of their own, so a tree written twice holds the same file bytes. Packing and unpacking
 * go through one shell helper that turns a non-zero status into an exception, so a caller doesn't
 * go on to compare half-made output.
 */
#include "sevenzip_corpus.h"

#include <sys/stat.h>

#include <map>
#include <random>
#include <stdexcept>

#include "base/utf8_path.h"
#include "temp_dir.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {

std::string Text(std::size_t n, unsigned seed) {
    static const char* words[] = {"trò ",  "chơi ",    "level ",  "map ",  "texture ", "sound ",
                                  "0x1F ", "player\n", "server ", "việt ", "data ",    "{x:1} "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += words[rng() % 12];
    // The last word may overshoot, so the cut can fall inside a word or a multi-byte letter.
    s.resize(n);
    return s;
}

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Looks like x86 code to the branch filter: calls and jumps with relative targets.
std::string X86Like(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        const unsigned kind = rng() % 4;
        if (kind == 0) {
            s += static_cast<char>(rng() % 2 ? 0xE8 : 0xE9);
            // The subtraction wraps, giving targets from -32768 to 32767: a draw of 0 becomes
            // 0xFFFF8000, appended low byte first as 00 80 FF FF.
            const std::uint32_t target = rng() % 65536 - 32768;
            for (int i = 0; i < 4; ++i) s += static_cast<char>(target >> (8 * i));
        } else if (kind == 1) {
            s += "\x55\x89\xE5\x83\xEC\x10";
        } else {
            // Filler stays below 64, so it never adds a stray 0xE8 or 0xE9 opcode.
            s += static_cast<char>(rng() % 64);
        }
    }
    s.resize(n);
    return s;
}

// Stripes of text and noise: some chunks compress, some are stored.
std::string Mixed(std::size_t n, unsigned seed) {
    std::string s;
    // `k` has already grown when the seed is formed, so each piece gets its own: with seed 7 the
    // first uses 8, and the third, the first noise, uses 10.
    unsigned k = 0;
    while (s.size() < n)
        s += (k++ % 3 == 2) ? Noise(256 << 10, seed + k) : Text(256 << 10, seed + k);
    s.resize(n);
    return s;
}

void Run(const std::string& command) {
    if (RunCommand(command) != 0) throw std::runtime_error("failed: " + command);
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

}  // namespace

void WriteSourceTree(const fs::path& root, bool big) {
    WriteFile(root / "readme.txt", Text(10000, 1));
    WriteFile(root / u8"Thư mục" / u8"tệp tin ả.txt", Text(3000, 2));
    WriteFile(root / u8"Trò chơi" / u8"Đồ họa" / u8"ảnh.dat", Noise(200000, 3));
    WriteFile(root / "data" / "level1" / "level2" / "deep.bin", Text(300000, 4));
    WriteFile(root / "data" / "empty.txt", "");
    WriteFile(root / "data" / "one.txt", "1");
    fs::create_directories(root / "empty dir");
    fs::create_directories(root / "data" / "empty sub");
    WriteFile(root / "bin" / "game.exe", X86Like(600000, 5));
    WriteFile(root / "bin" / "tool.dll", X86Like(100000, 6));
    fs::permissions(root / "bin" / "game.exe", fs::perms(0755));
    if (big) WriteFile(root / "big" / "huge.pak", Mixed(40u << 20, 7));
}

// The `cd` makes stored names relative to `from`, so `archive` must be an absolute path. `options`
// stays unquoted for the shell to split.
void Make7zWith(const fs::path& archive, const fs::path& from, const std::string& options) {
    Run("cd " + Quote(from) + " && 7zz a -bso0 -bsp0 -bse0 " + Quote(archive) + " " + options +
        " .");
}

void Extract7zz(const fs::path& archive, const fs::path& to) {
    Run("7zz x -bso0 -bsp0 -bse0 -y " + Quote(archive) + " -o" + Quote(to));
}

std::string CompareTrees(const fs::path& a, const fs::path& b) {
    struct Item {
        bool directory;
        std::string bytes;
        time_t mtime;
    };
    auto collect = [](const fs::path& root) {
        std::map<std::string, Item> items;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            // `lstat` describes a link itself, not its target.
            Item item{S_ISDIR(st.st_mode), {}, st.st_mtime};
            if (!item.directory) item.bytes = ReadFile(e.path());
            items[Utf8FromPath(fs::relative(e.path(), root))] = std::move(item);
        }
        return items;
    };
    const auto left = collect(a);
    const auto right = collect(b);
    for (const auto& [name, item] : left) {
        const auto it = right.find(name);
        if (it == right.end()) return name + " only in the first tree";
        if (item.directory != it->second.directory) return name + ": file and folder";
        if (item.bytes != it->second.bytes) return name + ": bytes differ";
        // Folder times are left out, since creating entries inside a folder changes its time.
        if (!item.directory && item.mtime != it->second.mtime) return name + ": times differ";
    }
    // Shared names were compared above, so only missing ones remain to be found.
    for (const auto& [name, item] : right)
        if (!left.count(name)) return name + " only in the second tree";
    return {};
}
