// Pre-selection on any server list and any item checksum text: the input is the checksum text,
// a line feed, then the server list's bytes, indexed as the lists are at start-up.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "fuzz_support.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"
#include "lists/server_preselect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = FuzzBytes(data, size);
    const std::size_t split = bytes.find('\n');
    const std::string checksum = split == std::string::npos ? bytes : bytes.substr(0, split);
    const std::string list = split == std::string::npos ? "" : bytes.substr(split + 1);

    ResetLauncherState("http://127.0.0.1:8717");
    g_strServerList = DecodeUtf8Text(list);
    const int quoteCount = IndexQuotes(g_strServerList, g_anServerQuotes);
    g_strItemChecksum = WidenBytes(checksum);
    const int before = checksum.empty() ? 0 : static_cast<unsigned char>(checksum[0]) % 11;
    g_nServer = before;

    const std::vector<int> matches = PreselectServers(quoteCount);

    std::u16string upper = WidenBytes(checksum);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // The checksum text is upper-cased as the records are compared (not at all without one).
    const int records = std::min(quoteCount / 8, kServerQuoteSlots / 8);
    FUZZ_CHECK(g_strItemChecksum == (records > 0 ? upper : WidenBytes(checksum)));

    std::vector<int> expected;
    for (int n = 1; n <= records; ++n) {
        std::u16string field;
        GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (n - 1) + 2, field);
        if (field == upper) expected.push_back(n);
    }
    FUZZ_CHECK(matches == expected);
    FUZZ_CHECK(g_nServer == (matches.empty() ? before : matches.back()));
    return 0;
}
