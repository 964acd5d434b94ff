/*
 * Fetches lists from a local test server and checks both the returned text and what ends up in the
 * launcher's global state. The fixture holds two folders, one that the server reads from and one
 * that acts as the game folder. A test fills the first through Serve, starts its own server on it,
 * then calls FetchList for a single body or a loader that stores its result in the globals. Those
 * globals outlive a test, so tests that read them call ResetLauncherState first.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "lists/remote_lists.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
struct ListFetch : ::testing::Test {
    TempDir site;
    TempDir game;
    void Serve(const std::string& name, const std::string& bytes) {
        WriteFile(site / ("Launcher/" + name), bytes);
    }
};
}  // namespace

TEST_F(ListFetch, ThreeListsInOrderWithoutCache) {
    Serve("svl.evp", "\xEF\xBB\xBF\"Sông Hồng\" \"352441C2\" \"-h\" \"h.7z\"\r\n");
    Serve("ipl.evp", "\"a.dll\" \"00000000\" \"a.7z\"\r\n");
    // The explicit length keeps the NUL and the third name in the served bytes; built from the
    // bare literal, the string would end at the NUL.
    Serve("vsl.evp", std::string("\"v1.7z\" \"v2.7z\"\0\"v3.7z\"", 24));
    TestServer server(site.path());
    ResetLauncherState(server.base());

    int serverQuotes = 0;
    const std::u16string names =
        LoadAndIndexLists(server.base(), game.path(), "zorv", serverQuotes);
    EXPECT_EQ(
        server.RequestedPaths(),
        (std::vector<std::string>{"/Launcher/svl.evp", "/Launcher/ipl.evp", "/Launcher/vsl.evp"}));
    const std::string log = server.LogJson();
    EXPECT_NE(log.find("\"cache_control\": \"no-cache\""), std::string::npos);
    EXPECT_NE(log.find("\"user_agent\": \"zorv\""), std::string::npos);

    EXPECT_EQ(names, g_strServerList);
    EXPECT_EQ(serverQuotes, 8);
    // The byte order mark is kept as the first character, so the first quote sits at index 1.
    EXPECT_EQ(g_strServerList[0], u'\uFEFF');
    EXPECT_FALSE(std::filesystem::exists(game / "svl.evp"));        // passed through, then deleted
    EXPECT_EQ(g_strIpList, "\"a.dll\" \"00000000\" \"a.7z\"\r\n");  // bytes as received
    EXPECT_EQ(g_strVersionList, "\"v1.7z\" \"v2.7z\"");             // cut at the NUL
    // Two names before the NUL give four quotes; the third name is not indexed.
    EXPECT_EQ(g_nVersionQuotes, 4);
}

TEST_F(ListFetch, ErrorStatusStillYieldsItsBody) {
    Serve("vsl.evp", "ignored");
    TestServer server(site.path());
    server.SetRule("/Launcher/vsl.evp", R"({"status": 500, "body": "<p>\"oops\"</p>"})");
    ListFetchOptions quick;
    quick.timeScale = 0.01;  // a 500 is tried again: the body of the last answer counts
    EXPECT_EQ(FetchList(server.url("/Launcher/vsl.evp"), "zorv", quick), "<p>\"oops\"</p>");
    // A 404 is not tried again, so the default options cost no waiting here.
    EXPECT_NE(FetchList(server.url("/Launcher/none.evp"), "zorv").find("Not found"),
              std::string::npos);
}

TEST_F(ListFetch, UnreachableOrDroppedRaisesWithCurlsText) {
    ListFetchOptions quick;
    quick.timeScale = 0.01;
    try {
        FetchList("http://127.0.0.1:1/Launcher/svl.evp", "zorv", quick);
        FAIL() << "no exception";
    } catch (const NetworkError& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    Serve("svl.evp", std::string(100000, 'x'));
    TestServer server(site.path());
    // The connection ends after 1000 of 100000 bytes, and the part received must not be stored as
    // a list.
    server.SetRule("/Launcher/svl.evp", R"({"drop_after": 1000})");
    ResetLauncherState(server.base());
    EXPECT_THROW(LoadServerList(server.base(), game.path(), "zorv", quick), NetworkError);
    EXPECT_TRUE(g_strServerList.empty());
}

TEST_F(ListFetch, ServerListThatCannotBeWrittenRaisesFileError) {
    Serve("svl.evp", "\"A\"");
    TestServer server(site.path());
    // The server list passes through a file in the game folder, so a missing folder shows up as a
    // file error although the download itself works.
    EXPECT_THROW(LoadServerList(server.base(), game / "missing-folder", "zorv"), FileError);
}
