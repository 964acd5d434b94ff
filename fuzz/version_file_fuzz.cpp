// "game.ver" with any content: the installed version read from it, that text as a number, and
// the number written back and read again.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>

#include "flow/version_file.h"
#include "fuzz_support.h"

namespace {

// The number as the Windows run time's _wtoi reads it, saturated at the int range.
long long ReferenceNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    if (negative) value = -value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = FuzzBytes(data, size);
    const auto& dir = FuzzScratchDir();
    EmptyFuzzDir(dir);
    WriteFuzzFile(dir / kVersionFileName, content);

    const std::string version = ReadInstalledVersion(dir);
    // The last word of the file, nothing else; "0" in place of a word too long to be a number.
    FUZZ_CHECK(version.size() <= 11);
    for (char c : version) FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(c)));
    if (!version.empty() && version != "0") FUZZ_CHECK(content.find(version) != std::string::npos);
    if (version.empty()) {
        for (char c : content) FUZZ_CHECK(std::isspace(static_cast<unsigned char>(c)));
    }

    FUZZ_CHECK(VersionNumber(content) == ReferenceNumber(content));
    const int number = VersionNumber(version);
    FUZZ_CHECK(number == ReferenceNumber(version));

    FUZZ_CHECK(WriteInstalledVersion(dir, number));
    FUZZ_CHECK(ReadInstalledVersion(dir) == std::to_string(number));
    return 0;
}
