// Lists: bounded in size and time, tried again after a transient failure, taken from the first
// base (or mirror) that answers.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "download/base_url.h"
#include "download/http_request.h"
#include "lists/mirror_lists.h"
#include "lists/remote_lists.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {
// Members are built in declaration order, so site has to stay above server, whose initialiser
// reads site.path().
struct ListBounds : ::testing::Test {
    TempDir site;
    TempDir game;
    TestServer server{site.path()};
    ListFetchOptions quick;
    void SetUp() override { quick.timeScale = 0.01; }

    // Turns a fetch into text that can be searched. A fetch that succeeds gives "no error", which
    // holds none of the expected phrases, so the test fails on it; an exception of another type is
    // not caught here and fails the test as well.
    std::string FetchError(const std::string& path, const ListFetchOptions& options) {
        try {
            FetchList(server.url(path), "zorv", options);
        } catch (const NetworkError& e) {
            return e.what();
        }
        return "no error";
    }
};
}  // namespace

TEST_F(ListBounds, TooLongOrTooSlowIsANetworkError) {
    // The cases below lean on these defaults, since quick changes timeScale and leaves the limits
    // alone.
    EXPECT_EQ(ListFetchOptions{}.maxBytes, 1u << 20);
    EXPECT_EQ(ListFetchOptions{}.maxSeconds, 30);
    EXPECT_EQ(ListFetchOptions{}.maxTries, 3);

    // The limit is inclusive: 1048577 bytes are refused here, while the 1048576 bytes of max.evp
    // come back whole.
    WriteFile(site / "Launcher/big.evp", std::string((1 << 20) + 1, '"'));
    EXPECT_NE(FetchError("/Launcher/big.evp", quick).find("quá lớn"), std::string::npos);
    WriteFile(site / "Launcher/max.evp", std::string(1 << 20, '"'));
    EXPECT_EQ(FetchList(server.url("/Launcher/max.evp"), "zorv", quick).size(), 1u << 20);

    // An endless body without a length is cut at the limit too.
    server.SetRule("/Launcher/endless.evp", R"({"body": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                               "no_length": true})");
    ListFetchOptions tiny = quick;
    tiny.maxBytes = 16;
    EXPECT_NE(FetchError("/Launcher/endless.evp", tiny).find("quá lớn"), std::string::npos);

    // A byte now and then keeps the stall rule quiet; the total limit still ends it.
    WriteFile(site / "Launcher/slow.evp", std::string(1000, 'x'));
    server.SetRule("/Launcher/slow.evp", R"({"trickle": 20})");
    // Only the total time is lowered, so the test need not wait out the default of 30 seconds.
    ListFetchOptions brief = quick;
    brief.maxSeconds = 1;
    EXPECT_NE(FetchError("/Launcher/slow.evp", brief).find("quá chậm"), std::string::npos);
}

TEST_F(ListBounds, TransientFailuresAreTriedThreeTimes) {
    WriteFile(site / "Launcher/vsl.evp", "\"v1.7z\"");
    // With three tries at most, "times": 2 spoils the first two answers and lets the third one
    // through, hence 3 requests. Without "times" each try meets the rule: a 503 still ends with a
    // body, but a dropped connection leaves nothing to return and throws. A 404 is final after 1
    // request.
    const struct {
        const char* rule;
        std::size_t requests;
        bool ok;
    } cases[] = {
        {R"({"status": 503, "body": "busy", "times": 2})", 3, true},
        {R"({"drop_after": 2, "length": 100, "times": 2})", 3, true},
        {R"({"status": 503, "body": "busy"})", 3, true},  // the third answer's body is the list
        {R"({"drop_after": 2, "length": 100})", 3, false},
        {R"({"status": 404})", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Requests are counted per case, so those of the case before must be gone first.
        server.Reset();
        server.SetRule("/Launcher/vsl.evp", c.rule);
        if (c.ok)
            EXPECT_NO_THROW(FetchList(server.url("/Launcher/vsl.evp"), "zorv", quick));
        else
            EXPECT_THROW(FetchList(server.url("/Launcher/vsl.evp"), "zorv", quick), NetworkError);
        EXPECT_EQ(server.Requests().size(), c.requests);
    }
    server.Reset();
    server.SetRule("/Launcher/vsl.evp", R"({"status": 503, "body": "busy", "times": 2})");
    // The loop above only checks that nothing is thrown; this checks that the text comes from the
    // third answer and not from a "busy" one.
    EXPECT_EQ(FetchList(server.url("/Launcher/vsl.evp"), "zorv", quick), "\"v1.7z\"");
}

TEST_F(ListBounds, ListsComeFromTheFirstBaseThatAnswers) {
    WriteFile(site / "Launcher/svl.evp", "\"S\" \"\" \"-s\" \"i.7z\"");
    WriteFile(site / "Launcher/ipl.evp", "");
    WriteFile(site / "Launcher/vsl.evp", "\"v1.7z\"");
    ResetLauncherState(server.base());
    int quotes = 0;
    std::string used;
    ListFetchOptions once = quick;
    // One try per base is enough here, as the first address is expected to refuse the connection.
    once.maxTries = 1;
    LoadListsFromMirrors({"http://127.0.0.1:1", server.base() + "/"}, game.path(), "zorv", quotes,
                         once, &used);
    // The base is reported as it was passed in, with its trailing slash.
    EXPECT_EQ(used, server.base() + "/");
    // Four fields with two quotes each; the empty second field counts like the others.
    EXPECT_EQ(quotes, 8);
    EXPECT_EQ(g_strVersionList, "\"v1.7z\"");
    // Once the last base has failed too, the error reaches the caller.
    EXPECT_THROW(LoadListsFromMirrors({"http://127.0.0.1:1"}, game.path(), "zorv", quotes, once),
                 NetworkError);
}

TEST(BaseUrls, OneRuleForEveryBase) {
    EXPECT_EQ(NormaliseBaseUrl("http://h:1/"), "http://h:1");
    // Outer spaces go as well as each trailing slash, but the path itself stays.
    EXPECT_EQ(NormaliseBaseUrl(" http://h/game// "), "http://h/game");
    EXPECT_EQ(NormaliseBaseUrl("http://h"), "http://h");
    // Entries are split at semicolons and each is normalised; the empty one between the two
    // semicolons is dropped.
    EXPECT_EQ(SplitBaseUrls(" http://a/ ;;http://b"),
              (std::vector<std::string>{"http://a", "http://b"}));
    EXPECT_TRUE(SplitBaseUrls("").empty());
}

TEST(Redirects, AnHttpsAddressNeverMovesToHttp) {
    // The result is a comma-separated list of the schemes a redirect may lead to. The scheme is
    // matched without regard to case, and plain http may still move up to https.
    EXPECT_STREQ(http::RedirectProtocols("https://h/Launcher/svl.evp"), "https");
    EXPECT_STREQ(http::RedirectProtocols("HTTPS://h/x"), "https");
    EXPECT_STREQ(http::RedirectProtocols("http://h/x"), "http,https");
}
