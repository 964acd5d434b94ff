#include "download/ranged_get.h"

#include "base/errors.h"
#include "download/http_transfer.h"

std::optional<RangedPiece> FetchRange(const std::string& url, std::uint64_t from, std::uint64_t to,
                                      const std::string& userAgent, std::size_t maxBytes,
                                      const StopFlags& flags) {
    if (to < from) throw NetworkError("an empty byte range");
    RangedPiece piece;
    std::string refusal;
    TransferSetup setup;
    setup.url = url;
    setup.userAgent = userAgent;
    setup.rangeFrom = from;
    setup.rangeTo = to;
    setup.flags = flags;
    TransferCallbacks callbacks;
    callbacks.onHead = [&](const ResponseHead& head) {
        if (head.status != 206) {
            refusal = head.status == 200
                          ? "the server does not answer byte ranges"
                          : "The requested URL returned error: " + std::to_string(head.status);
            return false;
        }
        std::uint64_t first = 0, last = 0;
        std::optional<std::uint64_t> total;
        if (!ParseContentRange(head.contentRange, first, last, total) || first != from ||
            last > to || last - first + 1 > maxBytes) {
            refusal = "an unexpected Content-Range: " + head.contentRange;
            return false;
        }
        piece.totalSize = total.value_or(0);
        piece.bytes.reserve(static_cast<std::size_t>(last - first + 1));
        return true;
    };
    callbacks.onBody = [&](const char* data, std::size_t size) {
        if (piece.bytes.size() + size > maxBytes || piece.bytes.size() + size > to - from + 1) {
            refusal = "more bytes than the range holds";
            return false;
        }
        piece.bytes.append(data, size);
        return true;
    };
    const TransferResult result = RunTransfer(setup, callbacks);
    if (result.end == TransferEnd::Cancelled) return std::nullopt;
    if (!refusal.empty()) throw NetworkError(refusal);
    if (result.end != TransferEnd::Done) throw NetworkError(result.errorText);
    return piece;
}
