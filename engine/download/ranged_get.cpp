/*
 * Fetches one byte range into memory, with as many requests as pauses make necessary. Each round
 * asks for what is still lacking, the head callback checks that the answer fits the piece so far,
 * and the body callback appends to it. The callbacks note a reason in refusal and answer false;
 * the exception is thrown only after RunTransfer has returned, not through curl.
 */
#include "download/ranged_get.h"

#include "base/errors.h"
#include "download/http_transfer.h"

std::optional<RangedPiece> FetchRange(const std::string& url, std::uint64_t from, std::uint64_t to,
                                      const std::string& userAgent, std::size_t maxBytes,
                                      const StopFlags& flags, http::CachePolicy cache,
                                      const std::function<void(std::size_t)>& onBytes) {
    if (to < from) throw NetworkError("an empty byte range");
    RangedPiece piece;
    std::string refusal;
    bool answered = false;        // a first answer gave the file's size ...
    std::uint64_t lastByte = to;  // ... and the piece's last byte
    // A pause ends the request; once resumed, the rest of the range is asked for.
    for (;;) {
        // For bytes 100 to 199 with 40 already kept, the next request starts at 140.
        const std::uint64_t at = from + piece.bytes.size();
        TransferSetup setup;
        setup.url = url;
        setup.userAgent = userAgent;
        setup.rangeFrom = at;
        setup.rangeTo = to;
        setup.flags = flags;
        setup.cache = cache;
        TransferCallbacks callbacks;
        callbacks.onHead = [&](const ResponseHead& head) {
            if (head.status != 206) {
                refusal = head.status == 200
                              ? "the server does not answer byte ranges"
                              : "The requested URL returned error: " + std::to_string(head.status);
                return false;
            }
            std::uint64_t firstByte = 0, last = 0;
            std::optional<std::uint64_t> total;
            // The size limit covers the whole piece, counted from `from` and not from `at`. A
            // later answer must also name the same total as the first, with an unknown total read
            // as 0; otherwise parts of a file that changed its size could be joined.
            if (!ParseContentRange(head.contentRange, firstByte, last, total) || firstByte != at ||
                last > to || last - from + 1 > maxBytes ||
                (answered && total.value_or(0) != piece.totalSize)) {
                refusal = "an unexpected Content-Range: " + head.contentRange;
                return false;
            }
            piece.totalSize = total.value_or(0);
            answered = true;
            lastByte = last;
            piece.bytes.reserve(static_cast<std::size_t>(last - from + 1));
            return true;
        };
        callbacks.onBody = [&](const char* data, std::size_t size) {
            if (piece.bytes.size() + size > maxBytes || piece.bytes.size() + size > to - from + 1) {
                refusal = "more bytes than the range holds";
                return false;
            }
            piece.bytes.append(data, size);
            if (onBytes) onBytes(size);
            return true;
        };
        const TransferResult result = RunTransfer(setup, callbacks);
        if (result.end == TransferEnd::Cancelled) return std::nullopt;
        if (result.end == TransferEnd::Paused) {
            if (!WaitWhilePaused(flags)) return std::nullopt;
            // When the file ends at byte 149, lastByte is 149 even if 199 was asked for, so a
            // piece paused after its last byte is returned instead of asking past the end.
            if (from + piece.bytes.size() <= lastByte) continue;
            return piece;  // it had all come
        }
        // Looked at first, as a refused transfer carries no errorText of its own.
        if (!refusal.empty()) throw NetworkError(refusal);
        if (result.end != TransferEnd::Done) throw NetworkError(result.errorText);
        return piece;
    }
}
