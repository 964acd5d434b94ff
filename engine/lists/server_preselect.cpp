/*
 * Marks the servers whose second quoted field equals the local item checksum. ComputeItemChecksum
 * and the indexing of the server list must have run before PreselectServers, which reads their
 * results from the shared state.
 */
#include "lists/server_preselect.h"

#include <algorithm>

#include "base/utf8_text.h"
#include "files/crc32.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"
#include "lists/remote_lists.h"

void ComputeItemChecksum(const std::filesystem::path& gameDir) {
    CCrc32 crc32;
    std::uint32_t crc = 0;
    if (crc32.FileChecksum(gameDir / kItemTablePath, crc)) {
        g_strItemChecksum = WidenBytes(ChecksumText(crc));
    }
}

std::vector<int> PreselectServers(int quoteCount) {
    std::vector<int> matches;
    const int records = std::min(quoteCount / 8, kServerQuoteSlots / 8);
    for (int n = 1; n <= records; ++n) {
        std::u16string field;
        // Eight quotes make a record: record 2 starts at entry 8 and its second field opens at
        // entry 10.
        GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (n - 1) + 2, field);
        for (char16_t& c : g_strItemChecksum) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        }
        if (field == g_strItemChecksum) {
            matches.push_back(n);
            g_nServer = n;
        }
    }
    return matches;
}
