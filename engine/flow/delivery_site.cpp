#include "flow/delivery_site.h"

#include <algorithm>
#include <chrono>

#include "delivery/local_record.h"
#include "delivery/site_paths.h"
#include "flow/delivery_texts.h"
#include "lists/launcher_state.h"
#include "signature/signature_fetch.h"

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

std::optional<SiteRecord> CheckSiteRecord(const UpdateContext& ctx, const SiteAccess& site) {
    const std::uint64_t kept = ReadKeptSerial(ctx.gameDir);
    std::optional<std::string> text;
    try {
        // A few tries, as for a list: the version archives are tried again anyway.
        SiteAccess once = site;
        once.retry.maxTries = std::min(site.retry.maxTries, 3);
        text = FetchSiteFile(once, kSiteRecordPath, kMaxSiteRecordBytes);
    } catch (const SignatureError& e) {
        throw DeliveryRefused(e.what());
    } catch (const NetworkError&) {
        // No record to be had: the version archives go on as they always did, unless this
        // folder has taken signed records before (then the run fails on the server's error).
        if (site.flags.Raised() || (kept > 0 && !site.keys.empty())) throw;
        return std::nullopt;
    }
    if (!text) {
        // A folder that has seen signed records takes no site without one.
        if (kept > 0 && !site.keys.empty())
            throw DeliveryRefused(std::string(status::kRollbackRefused) + " (" + kSiteRecordPath +
                                  ")");
        return std::nullopt;
    }
    SiteRecord record;
    std::string why;
    if (!ParseSiteRecord(*text, record, why))
        throw DeliveryRefused(std::string(status::kRecordBad) + ": " + why);
    if (record.serial < kept)
        throw DeliveryRefused(std::string(status::kRollbackRefused) + " (" +
                              std::to_string(record.serial) + " < " + std::to_string(kept) + ")");
    // The lists this run took must be the ones the record names (the server list as its bytes
    // came, before they were decoded).
    if (HashContent(g_receivedLists[0].body) != record.serverList)
        throw DeliveryRefused(std::string(status::kListNotInRecord) + ": svl.evp");
    if (HashContent(g_strIpList) != record.fileCheckList)
        throw DeliveryRefused(std::string(status::kListNotInRecord) + ": ipl.evp");
    if (HashContent(g_strVersionList) != record.versionList)
        throw DeliveryRefused(std::string(status::kListNotInRecord) + ": vsl.evp");
    KeepSerial(ctx.gameDir, record.serial);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    if (now - record.time > ctx.siteRecordMaxAge.count()) {
        const long long days = (now - record.time) / 86400;
        ctx.ui->SetStatusText(std::string(status::kRecordStale) + " (" + std::to_string(days) +
                              " ngày)");
    }
    return record;
}

std::optional<LoadedManifest> LoadManifest(const SiteAccess& site, int version,
                                           const ContentHash* pinned) {
    const std::string path = ManifestPath(version);
    std::optional<std::string> text;
    try {
        // A manifest the record pins by its hash may come from any cache on the way; a cache
        // holding something else for it (a manifest the publisher replaced) costs one fresh try.
        if (pinned) {
            try {
                text = FetchSiteFile(site, path, kMaxManifestBytes, http::CachePolicy::Allow);
            } catch (const SignatureError&) {
                text.reset();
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
