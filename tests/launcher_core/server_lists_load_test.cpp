// The server panel's lists as both faces show them: from the update server, kept for a start
// without it, and fetched again from the menu.
#include "server_lists_load.h"

#include <gtest/gtest.h>

#include <fstream>

#include "flow/status_texts.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/server_preselect.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
// Port 1 on 127.0.0.1: nothing listens there, so every connection is refused at once.
constexpr const char* kNoServer = "http://127.0.0.1:1";

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class ServerListsLoad : public ::testing::Test {
protected:
    TempDir site;
    TempDir game;
    TestServer server{site.path()};

    void SetUp() override {
        Write(site / "Launcher/svl.evp",
              "\"Rồng Thiêng\" \"0\" \"-s1\" \"i1.7z\" \"Phượng Hoàng\" \"0\" \"-s2\" \"i2.7z\" "
              "\"Kỳ Lân\" \"0\" \"-s3\" \"i3.7z\"");
        Write(site / "Launcher/ipl.evp", "");
        Write(site / "Launcher/vsl.evp", "\"1\" \"v1.7z\"");
    }

    LauncherSettings Settings(const std::string& base) {
        LauncherSettings s;
        s.updateBaseUrl = base;
        s.gameDir = game.path();
        s.retry.timeScale = 0.01;  // the waits between tries in hundredths
        return s;
    }

    // A start of the panel: fresh state, the item checksum, the load.
    ListsLoad Start(const std::string& base) {
        ResetLauncherState(base);
        ComputeItemChecksum(game.path());
        return LoadServerLists(Settings(base), "zorv-test");
    }
};
}  // namespace

TEST_F(ServerListsLoad, ShowsTheServersAndKeepsTheListsForAStartWithoutTheServer) {
    const ListsLoad first = Start(server.base());
    ASSERT_TRUE(first.haveLists) << first.stopMessage;
    EXPECT_EQ(first.stopMessage, "");
    EXPECT_EQ(first.statusText, "");
    ASSERT_EQ(first.servers.size(), 3u);
    const char* names[] = {"Rồng Thiêng", "Phượng Hoàng", "Kỳ Lân"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(first.servers[k].index, k);
        EXPECT_EQ(first.servers[k].nameUtf8, names[k]);
    }

    // The server is gone: one box says so and that the kept lists stand in; the status line too.
    const ListsLoad kept = Start(kNoServer);
    EXPECT_TRUE(kept.haveLists);
    EXPECT_EQ(kept.servers.size(), 3u);
    EXPECT_EQ(kept.stopMessage.rfind(texts::kListsUnreachable, 0), 0u) << kept.stopMessage;
    EXPECT_NE(kept.stopMessage.find(texts::kSavedListsUsed), std::string::npos);
    EXPECT_NE(kept.stopMessage.find(texts::kTechnicalDetail), std::string::npos);
    EXPECT_EQ(kept.statusText, texts::kUsingSavedLists);
}

TEST_F(ServerListsLoad, WithoutServerOrKeptListsNothingIsShownAndTheMenuFetchesThemAgain) {
    const ListsLoad none = Start(kNoServer);
    EXPECT_FALSE(none.haveLists);
    EXPECT_TRUE(none.servers.empty());
    EXPECT_EQ(none.stopMessage.find(texts::kSavedListsUsed), std::string::npos);
    EXPECT_NE(none.stopMessage.find(texts::kListsUnreachable), std::string::npos);

    // Fetched again from the menu: a failure is only a status line, with its detail...
    const ListsLoad still = ReloadServerLists(Settings(kNoServer), "zorv-test");
    EXPECT_FALSE(still.haveLists);
    EXPECT_EQ(still.stopMessage, "");
    EXPECT_EQ(still.statusText, status::kServerUnreachable);
    EXPECT_NE(still.statusDetail, "");
    // ...and once the server answers, the servers come with a word that they did.
    const ListsLoad back = ReloadServerLists(Settings(server.base()), "zorv-test");
    EXPECT_TRUE(back.haveLists);
    EXPECT_EQ(back.servers.size(), 3u);
    EXPECT_EQ(back.statusText, texts::kListsReloaded);
}

TEST_F(ServerListsLoad, AFailureOfTheGameFolderIsToldInItsOwnWords) {
    // The server list passes through a file of the game folder, which cannot be made here.
    std::filesystem::create_directories(game / "svl.evp" / "held");
    const ListsLoad load = Start(server.base());
    EXPECT_FALSE(load.haveLists);
    EXPECT_NE(load.stopMessage, "");
    EXPECT_TRUE(load.servers.empty());
}
