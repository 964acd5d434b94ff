// Two versions of a game tree published by zorv-publish, the site served by the test server on
// 127.0.0.1, and a game folder brought to version 2 in this process as the flow does it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "delivery/delivery_apply.h"
#include "delivery/delivery_plan.h"
#include "delivery/manifest.h"
#include "publish_fixture.h"

// One ApplyDelivery run as the test saw it.
struct Applied {
    bool done = false;
    std::string error;                                              // what it threw
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;  // (done, total) as reported
};

class TwoVersionSite : public PublishFixture {
protected:
    GameTree v1, v2;
    std::filesystem::path game = work / "game";
    Manifest manifest1, manifest2;
    std::unique_ptr<TestServer> server;
    std::atomic<bool> stop{false}, pause{false};

    // Publishes v1 then v2 (each against the one before) and serves the site.
    void PublishVersions() {
        WriteTree(work / "v1", v1);
        WriteTree(work / "v2", v2);
        std::filesystem::create_directories(work / "empty");
        ASSERT_EQ(Publish("init " + Q(Site())), 0) << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "empty") + " --to " +
                          Q(work / "v1")),
                  0)
            << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "v1") + " --to " +
                          Q(work / "v2")),
                  0)
            << out;
        for (auto [version, manifest] : {std::pair{1, &manifest1}, std::pair{2, &manifest2}}) {
            std::string why;
            ASSERT_TRUE(ParseManifest(
                ReadFile(Site() / "Launcher/delivery" / ("manifest-" + std::to_string(version))),
                *manifest, why))
                << why;
        }
        server = std::make_unique<TestServer>(Site());
    }

    // Brings `game` to version 2 (from version 1 when `fromVersion1`: what it drops is removed)
    // in this process, as the flow does.
    Applied Apply(bool fromVersion1, PlanPurpose purpose = PlanPurpose::Update,
                  std::function<void()> onPaused = {}) {
        Applied run;
        const DeliveryPlan plan =
            PlanDelivery(game, manifest2, fromVersion1 ? &manifest1 : nullptr, purpose);
        SiteAccess site;
        site.bases = {server->base()};
        site.userAgent = "zorv-test";
        site.retry.timeScale = 0.01;
        site.flags = StopFlags{nullptr, &stop, &pause};
        DeliveryEvents events;
        std::mutex mutex;
        events.onProgress = [&](const std::string&, std::uint64_t done, std::uint64_t total) {
            std::lock_guard lock(mutex);
            run.progress.emplace_back(done, total);
        };
        events.onPaused = [&] {
            if (onPaused) onPaused();
        };
        try {
            run.done = ApplyDelivery(game, manifest2, plan, site, events) == ApplyResult::Done;
        } catch (const std::exception& e) {
            run.error = e.what();
        }
        return run;
    }

    void ExpectVersion2() {
        for (const auto& [rel, file] : v2) EXPECT_TRUE(ReadFile(game / rel) == file.bytes) << rel;
        EXPECT_FALSE(std::filesystem::exists(game / ".zorv-downloads"));
    }

    std::vector<LoggedRequest> RequestsOf(const std::string& path) const {
        std::vector<LoggedRequest> out;
        for (const LoggedRequest& r : server->Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    long long SentFor(const std::string& path) const {
        long long sent = 0;
        for (const LoggedRequest& r : RequestsOf(path)) sent += r.sent;
        return sent;
    }
};
