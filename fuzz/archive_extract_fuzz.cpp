// Installing an archive that arrived as any bytes: the bytes are saved as a file on a memory
// file system and extracted into a fresh game folder that already holds a few files. Whatever
// the bytes, nothing lands outside the game folder; a refused archive leaves the game folder
// exactly as it was; an installed one leaves no link, no special file, no staging folder and no
// file that others may write or that runs with its owner's rights.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "install/archive_extract.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kClient = "MZ the old client";
constexpr std::string_view kKept = "kept as it was";

// What the game folder holds: relative name -> mode and content (empty for folders).
using FolderState = std::map<std::string, std::pair<mode_t, std::string>>;

std::string FileContent(const fs::path& path) {
    std::string content;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
        std::fclose(f);
    }
    return content;
}

FolderState StateOf(const fs::path& dir) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        FUZZ_CHECK(::lstat(entry.path().c_str(), &st) == 0);
        state[entry.path().lexically_relative(dir).string()] = {
            st.st_mode, S_ISREG(st.st_mode) ? FileContent(entry.path()) : std::string()};
    }
    return state;
}

void MakeGameFolder(const fs::path& game) {
    fs::create_directories(game / "data");
    WriteFuzzFile(game / "client.exe", kClient);
    WriteFuzzFile(game / "data" / "keep.txt", kKept);
    FUZZ_CHECK(::chmod((game / "client.exe").c_str(), 0755) == 0);
    FUZZ_CHECK(::chmod((game / "data" / "keep.txt").c_str(), 0644) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = FuzzScratchDir();
    EmptyFuzzDir(scratch);
    const fs::path archive = scratch / "patch.7z";
    const fs::path game = scratch / "game";
    WriteFuzzFile(archive, std::string_view(reinterpret_cast<const char*>(data), size));
    MakeGameFolder(game);
    const FolderState before = StateOf(game);

    bool installed = true;
    try {
        ExtractArchive(archive, game);
    } catch (const ExtractError&) {
        installed = false;
    }

    // Nothing outside the game folder: the scratch folder holds what it held.
    int outside = 0;
    for (const auto& entry : fs::directory_iterator(scratch)) {
        FUZZ_CHECK(entry.path() == archive || entry.path() == game);
        ++outside;
    }
    FUZZ_CHECK(outside == 2);

    const FolderState after = StateOf(game);
    if (!installed) {
        FUZZ_CHECK(after == before);
    } else {
        for (const auto& [name, what] : after) {
            const mode_t mode = what.first;
            FUZZ_CHECK(S_ISREG(mode) || S_ISDIR(mode));
            FUZZ_CHECK(name.rfind(".zorv-", 0) != 0);
            if (S_ISREG(mode)) FUZZ_CHECK((mode & (S_ISUID | S_ISGID | S_IWOTH)) == 0);
        }
        // The client stays a file that can be started, whether the archive replaced it or not.
        FUZZ_CHECK(after.count("client.exe") && (after.at("client.exe").first & 0777) == 0755);
    }
    EmptyFuzzDir(scratch);
    return 0;
}
