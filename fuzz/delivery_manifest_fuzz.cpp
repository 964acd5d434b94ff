// A manifest, its compressed form or a site record with any content: either it is refused, or every
// path it holds stays in the game folder, its pieces add up to its files, and it reads back the
// same after being written again.
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "delivery/manifest.h"
#include "delivery/site_record.h"
#include "delivery/zstd_frames.h"
#include "files/entry_names.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = FuzzBytes(data, size);
    Manifest manifest;
    std::string why;
    if (ParseManifest(text, manifest, why)) {
        for (const ManifestEntry& e : manifest.entries) {
            std::string normal, reason;
            FUZZ_CHECK(NormaliseEntryName(e.path, normal, reason) && normal == e.path);
            if (!e.folder)
                FUZZ_CHECK(e.pieces.size() ==
                           (e.size + manifest.pieceSize - 1) / manifest.pieceSize);
        }
        const std::string again = FormatManifest(manifest);
        Manifest reread;
        FUZZ_CHECK(ParseManifest(again, reread, why));
        FUZZ_CHECK(FormatManifest(reread) == again);
    }
    // The same bytes as a manifest's compressed form: refused, or decoded within the bound.
    try {
        FUZZ_CHECK(DecodeBoundedFrame(text, 1u << 20).size() <= 1u << 20);
    } catch (const ExtractError&) {
    }
    SiteRecord record;
    if (ParseSiteRecord(text, record, why)) {
        SiteRecord reread;
        FUZZ_CHECK(ParseSiteRecord(FormatSiteRecord(record), reread, why));
        FUZZ_CHECK(FormatSiteRecord(reread) == FormatSiteRecord(record));
    }
    return 0;
}
