/*
 * Gets small files whole and parts of objects by byte range, going through the servers in order.
 * Both public functions run their requests through OnEachServer, which repeats a NetworkError with
 * growing tries and lets a SignatureError out at once. FetchSiteFile hands it one server at a
 * time, because it must know which one answered in order to ask the same one for the signature.
 * FetchSiteRange hands it the whole list. The site's stop flags are looked at before each try and
 * during the waits.
 */
#include "delivery/site_fetch.h"

#include "base/errors.h"
#include "delivery/site_paths.h"
#include "download/http_transfer.h"
#include "download/ranged_get.h"
#include "signature/content_hash.h"
#include "signature/signature_check.h"
#include "signature/signature_fetch.h"

namespace {

// `missing` tells an absent file from an empty one, as `body` is empty for both.
struct Answer {
    bool missing = false;
    std::string body;
};

// One GET of a small file: a 404 or 410 is "missing", other errors throw.
Answer GetSmall(const std::string& url, const SiteAccess& site, std::size_t maxBytes,
                http::CachePolicy cache) {
    Answer answer;
    std::string refusal;
    TransferSetup setup;
    setup.url = url;
    setup.userAgent = site.userAgent;
    setup.flags = site.flags;
    setup.stallSeconds = site.retry.stallSeconds;
    setup.cache = cache;
    TransferCallbacks callbacks;
    long status = 0;
    callbacks.onHead = [&](const ResponseHead& head) {
        status = head.status;
        // A declared length over the limit ends the transfer before any body is kept; the check in
        // onBody covers answers that declare none. With a limit of 4096 and 4000 bytes held, a
        // part of 200 is refused.
        if (head.contentLength && *head.contentLength > maxBytes) {
            refusal = url + ": too large";
            return false;
        }
        return true;
    };
    callbacks.onBody = [&](const char* data, std::size_t size) {
        if (answer.body.size() + size > maxBytes) {
            refusal = url + ": too large";
            return false;
        }
        answer.body.append(data, size);
        return true;
    };
    const TransferResult result = RunTransfer(setup, callbacks);
    if (result.end == TransferEnd::Cancelled) throw NetworkError("cancelled");
    if (result.end == TransferEnd::Paused) {  // a small file: asked for again once resumed
        if (!WaitWhilePaused(site.flags)) throw NetworkError("cancelled");
        // Starts over with a new Answer, so the part received before the pause is dropped.
        return GetSmall(url, site, maxBytes, cache);
    }
    if (!refusal.empty()) throw NetworkError(refusal);
    if (result.end != TransferEnd::Done) throw NetworkError(result.errorText);
    // Returned, not thrown: OnEachServer would try a NetworkError again, while a missing file is a
    // final answer from this server.
    if (status == 404 || status == 410) {
        answer.missing = true;
        return answer;
    }
    if (status != 200)
        throw NetworkError(url + ": the requested URL returned error: " + std::to_string(status));
    return answer;
}

// Tries `attempt` on each server in turn, each as often as the retry policy allows.
template <typename F>
auto OnEachServer(const SiteAccess& site, F attempt) -> decltype(attempt(std::string())) {
    std::string lastError = "no update server";
    for (const std::string& base : site.bases) {
        // With maxTries 3 the waits before the second and third try use BackoffSeconds(2) and
        // BackoffSeconds(3); after the third the next server follows without a wait. At least one
        // try is made even when maxTries is 0.
        for (int tries = 1;; ++tries) {
            if (site.flags.Raised()) throw NetworkError("cancelled");
            try {
                return attempt(base);
            } catch (const SignatureError&) {
                throw;
            } catch (const NetworkError& e) {
                lastError = e.what();
            }
            if (tries >= site.retry.maxTries) break;
            if (!WaitUnlessStopped(BackoffSeconds(tries + 1) * site.retry.timeScale, site.flags))
                throw NetworkError("cancelled");
        }
    }
    throw NetworkError(lastError);
}

}  // namespace

std::optional<std::string> FetchSiteFile(const SiteAccess& site, const std::string& path,
                                         std::size_t maxBytes, http::CachePolicy cache) {
    std::optional<std::string> lastError;
    for (const std::string& base : site.bases) {
        // A copy with a single server: given the full list, OnEachServer would return the first
        // "missing" and the other servers would not be asked.
        SiteAccess one = site;
        one.bases = {base};
        Answer answer;
        try {
            answer = OnEachServer(one, [&](const std::string& b) {
                return GetSmall(SiteFileUrl(b, path), site, maxBytes, cache);
            });
        } catch (const SignatureError&) {
            throw;
        } catch (const NetworkError& e) {
            // A raised flag ends the search here; otherwise the failure is kept and the next
            // server is asked.
            if (site.flags.Raised()) throw;
            lastError = e.what();
            continue;
        }
        if (answer.missing) continue;
        if (!site.keys.empty()) {
            const auto sig = FetchSignatureFile(SiteFileUrl(base, path) + ".sig", site.userAgent);
            const SignatureStatus status =
                VerifySignature(site.keys, path, HashContent(answer.body), sig);
            // A bad signature ends the whole search, with no further server asked.
            if (status != SignatureStatus::Good)
                throw SignatureError(std::string(kDeliveryRefused) + ": " + path + " (" +
                                     SignatureReason(status) + ")");
        }
        return answer.body;
    }
    // A failure outweighs a miss: if one server was down and the others answered 404, the file may
    // still exist, so this throws instead of reporting it absent.
    if (lastError) throw NetworkError(*lastError);
    return std::nullopt;
}

std::optional<std::string> FetchSiteRange(const SiteAccess& site, const std::string& path,
                                          std::uint64_t from, std::uint64_t to,
                                          const std::function<void(std::size_t)>& onBytes) {
    if (site.flags.Raised()) return std::nullopt;
    try {
        return OnEachServer(site, [&](const std::string& base) {
            // Both ends are included, so 0 to 1023 asks for 1024 bytes; `to` must not be below
            // `from`.
            const std::optional<RangedPiece> piece =
                FetchRange(SiteFileUrl(base, path), from, to, site.userAgent,
                           static_cast<std::size_t>(to - from + 1), site.flags,
                           http::CachePolicy::Allow, onBytes);
            // Thrown to get out of OnEachServer; the catch below turns it into an empty result
            // when a flag is raised.
            if (!piece) throw NetworkError("cancelled");
            if (piece->bytes.size() != to - from + 1)
                throw NetworkError(path + ": the object is shorter than its manifest says");
            return piece->bytes;
        });
    } catch (const NetworkError&) {
        if (site.flags.Raised()) return std::nullopt;
        throw;
    }
}
