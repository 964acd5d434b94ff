#include "flow/delivery_site.h"

#include <algorithm>
#include <chrono>

#include "base/errors.h"
#include "delivery/local_record.h"
#include "delivery/site_paths.h"
#include "delivery/zstd_frames.h"
#include "download/wakeup.h"
#include "flow/delivery_texts.h"
#include "lists/launcher_state.h"
#include "lists/list_cache.h"
#include "lists/remote_lists.h"
#include "signature/signature_fetch.h"

int ListedVersionCount() {
    return std::min(g_nVersionQuotes, kVersionQuoteSlots) / 2;
}

SiteAccess DeliveryAccess(const UpdateContext& ctx) {
    // A fresh step, as every patch step is: a cancel of an earlier one is over. Closing sets the
    // stop flag first, so a close is never lost here.
    std::atomic<int>& cancel = ctx.cancel ? *ctx.cancel : g_bCancel;
    cancel = 0;
    SiteAccess site;
    site.bases.push_back(ctx.baseUrl);
    site.bases.insert(site.bases.end(), ctx.mirrors.begin(), ctx.mirrors.end());
    site.userAgent = ctx.userAgent;
    site.retry = ctx.retry;
    site.flags = StopFlags{ctx.cancel ? ctx.cancel : &g_bCancel, ctx.stop, ctx.pause};
    site.keys = ctx.publisherKeys;
    return site;
}

namespace {

// The first of the run's lists that `record` does not name (the server list as its bytes came,
// before they were decoded); null when it names all three.
const char* ListNotNamed(const SiteRecord& record) {
    if (HashContent(g_receivedLists[0].body) != record.serverList) return "svl.evp";
    if (HashContent(g_strIpList) != record.fileCheckList) return "ipl.evp";
    if (HashContent(g_strVersionList) != record.versionList) return "vsl.evp";
    return nullptr;
}

// The chosen server's name in the run's lists; empty when none is chosen.
std::u16string ChosenServerName() {
    const int server = g_nServer.load();
    std::u16string name;
    if (server >= 1 && server <= 10)
        GetQuotedField(g_strServerList, g_anServerQuotes, 8 * (server - 1), name);
    return name;
}

// Takes the lists of `base` in place of the run's when they are the ones `record` names and the
// chosen server has the same name in them (the player chose it by that name); otherwise the
// run's lists stay as they were.
bool TakeListsOf(const UpdateContext& ctx, const SiteAccess& site, const std::string& base,
                 const SiteRecord& record) {
    const CachedLists before = ListsInState();
    const std::u16string chosen = ChosenServerName();
    bool taken = false;
    try {
        ListFetchOptions options;
        options.maxTries = std::min(site.retry.maxTries, 3);
        options.timeScale = site.retry.timeScale;
        int quotes = 0;
        LoadAndIndexLists(base, ctx.gameDir, ctx.userAgent, quotes, options, site.keys);
        UseCachedLists(ListsInState());  // indexed afresh: no quote of the earlier lists stays
        taken = !ListNotNamed(record) && ChosenServerName() == chosen;
    } catch (const NetworkError&) {
    } catch (const FileError&) {
    }
    if (!taken) UseCachedLists(before);
    return taken;
}

// Looks again at a server whose record and lists do not go together, and the waits before them.
constexpr std::size_t kSettleLooks = 3;
constexpr double kSettleSeconds[kSettleLooks] = {0.25, 1, 3};

// Seconds from the record's time to now; DeliveryRefused for a time so far off that the
// difference has no value.
long long RecordAge(const SiteRecord& record) {
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    long long age = 0;
    if (__builtin_sub_overflow(now, record.time, &age))
        throw DeliveryRefused(std::string(status::kRecordBad) + ": a time out of range (time " +
                              std::to_string(record.time) + ")");
    return age;
}

}  // namespace

CheckedRecord CheckSiteRecord(const UpdateContext& ctx, const SiteAccess& site) {
    // Anyone can write a record without a signature: only a signed one moves the kept serial or
    // is held to it.
    const bool signedSite = !site.keys.empty();
    const std::uint64_t kept = signedSite ? ReadKeptSerial(ctx.gameDir) : 0;
    CheckedRecord checked;
    std::optional<std::string> networkError, listRefusal;
    std::size_t looks = 0, lookedAt = 0;
    for (std::size_t server = 0; server < site.bases.size(); ++server) {
        const std::string& base = site.bases[server];
        if (server != lookedAt) looks = 0, lookedAt = server;
        // A few tries on each server, as for a list: the version archives are tried again anyway.
        SiteAccess one = site;
        one.bases = {base};
        one.retry.maxTries = std::min(site.retry.maxTries, 3);
        std::optional<std::string> text;
        try {
            text = FetchSiteFile(one, kSiteRecordPath, kMaxSiteRecordBytes);
        } catch (const SignatureError& e) {
            throw DeliveryRefused(e.what());
        } catch (const NetworkError& e) {
            if (site.flags.Raised()) throw;
            networkError = e.what();
            continue;
        }
        if (!text) continue;
        SiteRecord record;
        std::string why;
        if (!ParseSiteRecord(*text, record, why))
            throw DeliveryRefused(std::string(status::kRecordBad) + ": " + why);
        const long long age = RecordAge(record);
        // An older record is a server that is behind (a mirror, a cache): the next may be newer.
        if (record.serial < kept) {
            checked.lagging = true;
            continue;
        }
        if (const char* list = ListNotNamed(record);
            list && !TakeListsOf(ctx, site, base, record)) {
            // A site being put in place (its record and lists copied one after the other) reads
            // for a moment as two releases at once: the record and the lists are read again a
            // little later before the server is taken for one that does not hold together.
            if (looks < kSettleLooks) {
                if (!WaitUnlessStopped(kSettleSeconds[looks++] * site.retry.timeScale, site.flags))
                    throw NetworkError("cancelled");
                --server;  // the same server again (the loop's step brings it back)
                continue;
            }
            if (!listRefusal) listRefusal = std::string(status::kListNotInRecord) + ": " + list;
            continue;
        }
        if (signedSite) KeepSerial(ctx.gameDir, record.serial, ListedVersionCount());
        if (age > ctx.siteRecordMaxAge.count())
            ctx.ui->SetStatusText(std::string(status::kRecordStale) + " (" +
                                  std::to_string(age / 86400) + " ngày)");
        checked.record = record;
        checked.lagging = false;
        return checked;
    }
    if (checked.lagging) return checked;
    if (listRefusal) throw DeliveryRefused(*listRefusal);
    if (networkError) {
        // No record to be had: the version archives go on as they always did, unless this
        // folder has taken signed records before (then the run fails on the server's error).
        if (kept > 0) throw NetworkError(*networkError);
        return checked;
    }
    // A folder that has seen signed records takes no site without one.
    if (kept > 0)
        throw DeliveryRefused(std::string(status::kRollbackRefused) + " (" + kSiteRecordPath + ")");
    return checked;
}

namespace {

// The manifest the record pins, from its compressed form: the record's hash (under the record's
// signature, where the site is signed) covers its bytes once decoded. Nothing when the site has no
// compressed form (a site made before it) or it does not decode to those bytes: the plain manifest
// is fetched.
std::optional<std::string> PinnedCompressedManifest(const SiteAccess& site, int version,
                                                    const ContentHash& pinned) {
    SiteAccess unsigned_ = site;
    unsigned_.keys.clear();
    std::optional<std::string> frame;
    try {
        frame = FetchSiteFile(unsigned_, CompressedManifestPath(version), kMaxManifestBytes,
                              http::CachePolicy::Allow);
    } catch (const NetworkError&) {
        if (site.flags.Raised()) throw;
        return std::nullopt;
    }
    if (!frame) return std::nullopt;
    try {
        std::string text = DecodeBoundedFrame(*frame, kMaxManifestBytes);
        if (HashContent(text) == pinned) return text;
    } catch (const ExtractError&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<LoadedManifest> LoadManifest(const SiteAccess& site, int version,
                                           const ContentHash* pinned) {
    const std::string path = ManifestPath(version);
    std::optional<std::string> text;
    try {
        // A manifest the record pins by its hash may come from any cache on the way; a cache
        // holding something else for it (a manifest the publisher replaced) costs one fresh try.
        if (pinned) {
            text = PinnedCompressedManifest(site, version, *pinned);
            if (!text) {
                try {
                    text = FetchSiteFile(site, path, kMaxManifestBytes, http::CachePolicy::Allow);
                } catch (const SignatureError&) {
                    text.reset();
                }
            }
            if (text && HashContent(*text) != *pinned) text.reset();
        }
        if (!text) text = FetchSiteFile(site, path, kMaxManifestBytes);
    } catch (const SignatureError& e) {
        throw DeliveryRefused(e.what());
    }
    if (!text) {
        if (pinned) throw DeliveryRefused(std::string(status::kManifestBad) + ": " + path);
        return std::nullopt;
    }
    if (pinned && HashContent(*text) != *pinned)
        throw DeliveryRefused(std::string(status::kManifestBad) + ": " + path +
                              " (không khớp với bản ghi của máy chủ)");
    LoadedManifest loaded;
    std::string why;
    if (!ParseManifest(*text, loaded.manifest, why) || loaded.manifest.version != version)
        throw DeliveryRefused(std::string(status::kManifestBad) + ": " + path + " (" +
                              (why.empty() ? "phiên bản sai" : why) + ")");
    loaded.text = std::move(*text);
    return loaded;
}
