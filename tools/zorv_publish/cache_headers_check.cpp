/*
 * Fetches a site's files over HTTP and turns unsuitable Cache-Control headers into warnings. The
 * walk follows the site's own references: three fixed files, an archive named in the last of them,
 * then the site record, its manifest, and one object and one delta listed there. Files that can
 * change at their address must be revalidated, while those named by hash must be kept long. A file
 * that cannot be fetched adds no warning, and without the record or manifest the walk ends early.
 */
#include "cache_headers_check.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "delivery/manifest.h"
#include "delivery/site_paths.h"
#include "delivery/site_record.h"
#include "download/http_transfer.h"

namespace {

constexpr const char* kUserAgent = "zorv-publish";
// 64 MiB, held in memory; a body that would pass it stops the transfer, and Get then answers
// nothing.
constexpr std::size_t kMaxSmallFile = 64u << 20;

struct Answer {
    long status = 0;
    std::string cacheControl;
    std::string body;
};

// A GET of `url`; with `wantBody` false it ends once the head has arrived.
std::optional<Answer> Get(const std::string& url, bool wantBody) {
    Answer answer;
    TransferSetup setup;
    setup.url = url;
    setup.userAgent = kUserAgent;
    setup.stallSeconds = 20;
    TransferCallbacks callbacks;
    callbacks.onHead = [&](const ResponseHead& head) {
        answer.status = head.status;
        answer.cacheControl = head.cacheControl;
        // An error page's body is not read either, so for any status but 200 the answer holds just
        // the head.
        return wantBody && head.status == 200;
    };
    callbacks.onBody = [&](const char* data, std::size_t size) {
        if (answer.body.size() + size > kMaxSmallFile) return false;
        answer.body.append(data, size);
        return true;
    };
    const TransferResult result = RunTransfer(setup, callbacks);
    if (!result.headSeen) return std::nullopt;
    // A transfer cut off on purpose after the head does not end as Done, so completeness is asked
    // for only when a 200 body was wanted. Half a manifest must not reach the parser.
    if (wantBody && answer.status == 200 && result.end != TransferEnd::Done) return std::nullopt;
    return answer;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The seconds of a "max-age=N" (or "s-maxage=N") directive, when there is one.
std::optional<long long> Seconds(const std::string& directives, const std::string& name) {
    std::size_t at = 0;
    while ((at = directives.find(name + "=", at)) != std::string::npos) {
        // The name has to begin a directive, so "x-max-age=5" does not count as "max-age"; the
        // search then goes on behind it.
        const bool starts = at == 0 || directives[at - 1] == ' ' || directives[at - 1] == ',';
        at += name.size() + 1;
        if (!starts) continue;
        long long value = 0;
        std::size_t digits = 0;
        // Twelve digits at most, which keeps the value far below the limit of long long.
        while (at + digits < directives.size() &&
               std::isdigit(static_cast<unsigned char>(directives[at + digits])) && digits < 12)
            value = value * 10 + (directives[at + digits++] - '0');
        if (digits > 0) return value;
    }
    return std::nullopt;
}

bool Has(const std::string& directives, const std::string& name) {
    std::size_t at = 0;
    while ((at = directives.find(name, at)) != std::string::npos) {
        const std::size_t end = at + name.size();
        const bool starts = at == 0 || directives[at - 1] == ' ' || directives[at - 1] == ',';
        // An "=" may follow as well, so no-cache="set-cookie" counts as no-cache, while
        // "no-cached" does not.
        const bool ends = end == directives.size() || directives[end] == ',' ||
                          directives[end] == ' ' || directives[end] == '=';
        if (starts && ends) return true;
        at = end;
    }
    return false;
}

// Revalidated on every request: no-cache, no-store, or a max-age of 0.
bool AlwaysRevalidated(const std::string& directives) {
    if (Has(directives, "no-cache") || Has(directives, "no-store")) return true;
    const auto shared = Seconds(directives, "s-maxage");
    const auto any = Seconds(directives, "max-age");
    // For a shared cache s-maxage overrides max-age: "s-maxage=600, max-age=0" is not revalidated
    // each time, but "s-maxage=0, max-age=600" is.
    return shared ? *shared == 0 : (any && *any == 0);
}

// Kept a long time by a shared cache: public (or no word against it) and a max-age of a day or
// more, with nothing that makes every request reach the server.
bool KeptLong(const std::string& directives) {
    if (Has(directives, "private") || AlwaysRevalidated(directives)) return false;
    const auto age = Seconds(directives, "s-maxage") ? Seconds(directives, "s-maxage")
                                                     : Seconds(directives, "max-age");
    // With no age given the answer is false; 86399 seconds is too short and 86400 is enough.
    return age && *age >= 86400;
}

std::string Said(const std::string& directives) {
    return directives.empty() ? "no Cache-Control" : "Cache-Control: " + directives;
}

}  // namespace

std::vector<std::string> CacheHeaderWarnings(const std::string& base) {
    std::vector<std::string> warnings;
    const std::string fresh = "should be revalidated on every request (Cache-Control: no-cache)";
    // Checks one changeable file and hands back its answer, so the caller can read on from the
    // body. A status other than 200 is returned without a warning.
    const auto changeable = [&](const std::string& path) -> std::optional<Answer> {
        const std::string url = SiteFileUrl(base, path);
        const auto answer = Get(url, true);
        if (!answer || answer->status != 200) return answer;
        const std::string directives = Lower(answer->cacheControl);
        if (!AlwaysRevalidated(directives))
            warnings.push_back("Launcher/" + path + ": served with " + Said(answer->cacheControl) +
                               "; it can change at its address and " + fresh +
                               ", or players behind a cache miss new versions");
        return answer;
    };
    changeable("svl.evp");
    changeable("ipl.evp");
    const auto versions = changeable("vsl.evp");
    // An archive under dat/: the first version's (fields are the text between quote pairs).
    if (versions && versions->status == 200) {
        // For a body starting "a.7z" in quotes, open is 0 and close is 5, so the four characters
        // between are taken. An empty pair is passed over.
        const std::size_t open = versions->body.find('"');
        const std::size_t close =
            open == std::string::npos ? open : versions->body.find('"', open + 1);
        if (close != std::string::npos && close > open + 1)
            changeable("dat/" + versions->body.substr(open + 1, close - open - 1));
    }
    const auto record = changeable(kSiteRecordPath);
    if (!record || record->status != 200) return warnings;
    SiteRecord parsed;
    std::string why;
    // A record that does not parse leads no further, but the warnings gathered so far are still
    // returned.
    if (!ParseSiteRecord(record->body, parsed, why)) return warnings;
    const auto manifestText = Get(SiteFileUrl(base, ManifestPath(parsed.manifestVersion)), true);
    if (!manifestText || manifestText->status != 200) return warnings;
    Manifest manifest;
    if (!ParseManifest(manifestText->body, manifest, why)) return warnings;
    std::optional<std::string> object, delta;
    // One sample of each kind is enough. The two may come from different entries, as the first
    // file need not have a delta, and either stays empty when the manifest offers none.
    for (const ManifestEntry& e : manifest.entries) {
        if (e.folder) continue;
        if (!object) object = ObjectPath(e.hash);
        if (!delta && !e.deltas.empty()) delta = DeltaPath(e.deltas.front().from, e.hash);
        if (object && delta) break;
    }
    for (const auto& path : {object, delta}) {
        if (!path) continue;
        // Only the header matters here, so the content is not downloaded.
        const auto answer = Get(SiteFileUrl(base, *path), false);
        if (!answer || answer->status != 200) continue;
        if (!KeptLong(Lower(answer->cacheControl)))
            warnings.push_back("Launcher/" + *path + ": served with " + Said(answer->cacheControl) +
                               "; it is named by its hash and never changes, so every cache may "
                               "keep it (Cache-Control: public, max-age=31536000, immutable), or "
                               "every player's request reaches the server");
    }
    return warnings;
}
