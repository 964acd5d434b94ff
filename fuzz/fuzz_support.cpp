/*
 * One scratch folder serves the whole process: a function-local static makes it on the first
 * request and its destructor deletes the tree. The write and empty helpers take any path and abort
 * on failure.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

class ScratchDir {
public:
    ScratchDir() {
        const char* parent = std::getenv("ZORV_FUZZ_TMP");
        std::string tmpl =
            (fs::path(parent && *parent ? parent : "/dev/shm") / "zorv-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's inside tmpl, so the path is copied only afterwards.
        FUZZ_CHECK(::mkdtemp(tmpl.data()) != nullptr);
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

const fs::path& FuzzScratchDir() {
    static const ScratchDir dir;
    return dir.path();
}

void WriteFuzzFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a late write error still reaches good().
    out.close();
    FUZZ_CHECK(out.good());
}

void EmptyFuzzDir(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        fs::remove_all(entry.path(), ec);
        FUZZ_CHECK(!ec);
    }
    FUZZ_CHECK(!ec);
}
