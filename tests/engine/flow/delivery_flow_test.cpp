// Delivery by content through the engine's own flow, in this process: a site made by zorv-publish
// (the Linux program, for the Windows build too, run on the Linux side under Wine), a folder of
// version 1 as the 7z patches left it, updated to version 2 by a delta and by pieces, then
// verified and repaired. On Windows this is the path of mapped deltas, renames over files and
// removals through the platform's own calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "delivery/local_record.h"
#include "flow/delivery_texts.h"
#include "flow/repair_flow.h"
#include "flow/update_flow.h"
#include "lists/launcher_state.h"
#include "lists/mirror_lists.h"
#include "lists/remote_lists.h"
#include "recording_ui.h"
#include "temp_dir.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kPiece = 1 << 20;

std::string PublishProgram() {
#ifdef ZORV_PUBLISH_BINARY
    return ZORV_PUBLISH_BINARY;
#else
    const char* given = std::getenv("ZORV_LINUX_PUBLISH");  // set by scripts/test-windows.sh
    return given ? given : "";
#endif
}

std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

class DeliveryFlow : public ::testing::Test {
protected:
    TempDir work, game;
    RecordingUi ui;
    std::map<std::string, std::string> v1, v2;
    std::unique_ptr<TestServer> server;
    std::string out;

    int Publish(const std::string& args) {
        const int status =
            RunCommand(Q(PublishProgram()) + " " + args + " >" + Q(work / "out.txt") + " 2>&1");
        out = ReadFile(work / "out.txt");
        return status;
    }

    void SetUp() override {
        if (PublishProgram().empty()) GTEST_SKIP() << "no zorv-publish (ZORV_LINUX_PUBLISH)";
        const std::string big = RandomBytes(4 * kPiece + 99, 21);
        v1 = {{"data/big.dat", big},
              {"data/gone.txt", "only in version 1\n"},
              {"bin/table.csv", "1,một\n2,hai\n"}};
        v2 = v1;
        v2["data/big.dat"].insert(kPiece + 5, "inserted near the start");
        v2.erase("data/gone.txt");
        v2["data/mới.txt"] = "new in version 2\n";
        for (const auto& [tree, files] : {std::pair{"v1", &v1}, std::pair{"v2", &v2}})
            for (const auto& [rel, bytes] : *files) WriteFile(work / tree / rel, bytes);
        fs::create_directories(work / "empty");
        WriteFile(work / "item.csv", "1,item\n");
        const fs::path site = work / "site";
        ASSERT_EQ(Publish("init " + Q(site)), 0) << out;
        ASSERT_EQ(Publish("version " + Q(site) + " --from " + Q(work / "empty") + " --to " +
                          Q(work / "v1")),
                  0)
            << out;
        ASSERT_EQ(
            Publish("version " + Q(site) + " --from " + Q(work / "v1") + " --to " + Q(work / "v2")),
            0)
            << out;
        ASSERT_EQ(Publish("server " + Q(site) + " --name S --item-table " + Q(work / "item.csv") +
                          " --arg -s"),
                  0)
            << out;
        server = std::make_unique<TestServer>(site);

        // Version 1 as the 7z patches left it: no record of a manifest.
        for (const auto& [rel, bytes] : v1) WriteFile(game / rel, bytes);
        WriteFile(game / "game.ver", "1");
        ResetLauncherState(server->base());
        g_bCancel = 0;
        ComputeItemChecksum(game.path());
        int quotes = 0;
        LoadListsFromMirrors({server->base()}, game.path(), "zorv-test", quotes);
        PreselectServers(quotes);
        g_nServer = 1;
    }

    UpdateContext Context() {
        UpdateContext ctx;
        ctx.gameDir = game.path();
        ctx.baseUrl = server->base();
        ctx.userAgent = "zorv-test";
        ctx.launch = false;
        ctx.ui = &ui;
        ctx.retry.timeScale = 0.01;
        return ctx;
    }

    void ExpectVersion2() {
        for (const auto& [rel, bytes] : v2) EXPECT_TRUE(ReadFile(game / rel) == bytes) << rel;
        EXPECT_FALSE(fs::exists(game / "data/gone.txt"));
        EXPECT_EQ(ReadFile(game / "game.ver"), "2");
    }

    long long Sent(const std::string& part) {
        long long sent = 0;
        for (const LoggedRequest& r : server->Requests())
            if (r.path.find(part) != std::string::npos) sent += r.sent;
        return sent;
    }
};
}  // namespace

TEST_F(DeliveryFlow, VersionOneFolderUpdatesByDeltaThenVerifiesAndRepairs) {
    server->Reset();
    ASSERT_EQ(UpdateThreadProc(Context()), FlowResult::UpToDate) << ui.LastStatus();
    ExpectVersion2();
    EXPECT_GT(Sent("/delivery/deltas/"), 0);
    EXPECT_LT(Sent("/delivery/"), static_cast<long long>(kPiece));  // not the large file again
    EXPECT_TRUE(ReadInstalledManifest(game.path()).has_value());
    EXPECT_EQ(ReadKeptSerial(game.path()), 0u);  // an unsigned site's serial proves nothing

    RepairReport report;
    EXPECT_EQ(RunRepair(Context(), RepairMode::Verify, &report), FlowResult::UpToDate);
    EXPECT_TRUE(report.files.empty());

    // A piece of the large file overwritten, a file deleted: repair fetches only those.
    std::string big = ReadFile(game / "data/big.dat");
    big.replace(3 * kPiece + 10, 4096, std::string(4096, 'Z'));
    WriteFile(game / "data/big.dat", big);
    fs::remove(game / "bin/table.csv");
    report = {};
    EXPECT_EQ(RunRepair(Context(), RepairMode::Verify, &report), FlowResult::Failed);
    EXPECT_EQ(report.files.size(), 2u);
    server->Reset();
    EXPECT_EQ(RunRepair(Context(), RepairMode::Repair), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ui.LastStatus(), status::kRepairDone);
    ExpectVersion2();
    EXPECT_LT(Sent("/delivery/objects/"), static_cast<long long>(2 * kPiece));
}
