// The three lists through a real server on 127.0.0.1: with publisher keys, a list whose
// signature is missing or does not hold is a list failure and nothing of it is used; without
// keys, signatures are not even fetched.
#include <gtest/gtest.h>

#include <functional>

#include "lists/launcher_state.h"
#include "lists/remote_lists.h"
#include "signature/signature_fetch.h"
#include "signature/signature_texts.h"
#include "signed_site.h"
#include "test_server.h"

namespace {

class SignedLists : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the server needs the site's path
    // to start, and it is gone before the folder is.
    TempDir site;
    TempDir game;
    TestServer server{site.path()};
    SecretKey publisher = SecretKey::Generate();
    SecretKey next = SecretKey::Generate();

    std::filesystem::path Launcher() { return site / "Launcher"; }

    // Runs before each test and again for every row of the table. Writing and signing the lists
    // anew undoes the previous row's changes, and ResetLauncherState keeps the global counts of an
    // earlier load from passing for this one's.
    void SetUp() override {
        std::filesystem::create_directories(Launcher());
        WriteFile(Launcher() / "svl.evp", "\"Máy chủ 1\" \"00000000\" \"-s1\" \"item.7z\"");
        WriteFile(Launcher() / "ipl.evp", "\"client.exe\" \"12345678\" \"client.7z\"");
        WriteFile(Launcher() / "vsl.evp", "\"p1.7z\" \"1\" \"p2.7z\" \"2\"");
        for (const char* list : {"svl.evp", "ipl.evp", "vsl.evp"})
            SignSiteFile(publisher, Launcher(), list);
        WriteFile(game / "game.ver", "1");
        ResetLauncherState(server.base());
    }

    // Loads the lists with `keys`; answers the error text, empty when they loaded.
    std::string Load(const PublisherKeys& keys) {
        int quotes = 0;
        try {
            LoadAndIndexLists(server.base(), game.path(), "zorv-test", quotes, {}, keys);
        } catch (const NetworkError& e) {
            return e.what();
        }
        return {};
    }
};

}  // namespace

TEST_F(SignedLists, Table) {
    const auto launcher = Launcher();
    // Edits a file in place without signing again, so a changed list keeps the signature of its
    // old bytes.
    const auto change = [&](const char* path, std::function<std::string(std::string)> f) {
        WriteFile(launcher / path, f(ReadFile(launcher / path)));
    };
    // The edits keep the quotes intact, so it is left to the signature to refuse the list. Byte 5
    // of the server list is the blank after "Máy", whose á takes two bytes in UTF-8; byte 2 of the
    // version list turns "p1.7z" into "p9.7z". Where ipl.evp is served as vsl.evp, bytes and
    // signature still agree and just the signed path differs.
    struct Row {
        const char* name;
        std::function<void()> tamper;
        const char* failingList;  // nullptr: the lists load
        const char* reason;
        bool twoKeys = false;
    } rows[] = {
        {"all signed", [] {}, nullptr, nullptr},
        {"one byte of the server list changed",
         [&] { change("svl.evp", [](std::string s) { return s.replace(5, 1, "X"); }); }, "svl.evp",
         signature_text::kMismatch},
        {"one byte of the version list changed",
         [&] { change("vsl.evp", [](std::string s) { return s.replace(2, 1, "9"); }); }, "vsl.evp",
         signature_text::kMismatch},
        {"a byte added to the file-check list",
         [&] { change("ipl.evp", [](std::string s) { return s + " "; }); }, "ipl.evp",
         signature_text::kMismatch},
        {"one character of a signature changed",
         [&] {
             change("ipl.evp.sig",
                    [](std::string s) { return s.replace(50, 1, s[50] == 'A' ? "B" : "A"); });
         },
         "ipl.evp", signature_text::kMismatch},
        {"a signature cut short",
         [&] { change("vsl.evp.sig", [](std::string s) { return s.substr(0, 100) + "\n"; }); },
         "vsl.evp", signature_text::kMalformed},
        {"the file-check list's signature served as the version list's",
         [&] {
             WriteFile(launcher / "vsl.evp", ReadFile(launcher / "ipl.evp"));
             WriteFile(launcher / "vsl.evp.sig", ReadFile(launcher / "ipl.evp.sig"));
         },
         "vsl.evp", signature_text::kMismatch},
        {"no signature for the server list",
         [&] { std::filesystem::remove(launcher / "svl.evp.sig"); }, "svl.evp",
         signature_text::kMissing},
        {"signed by another key", [&] { SignSiteFile(next, launcher, "ipl.evp"); }, "ipl.evp",
         signature_text::kUnknownKey},
        {"two keys, one list signed by the new one",
         [&] { SignSiteFile(next, launcher, "ipl.evp"); }, nullptr, nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.tamper();
        const FolderSnapshot before = SnapshotFolder(game.path());
        PublisherKeys keys{publisher.Public()};
        if (row.twoKeys) keys.push_back(next.Public());
        const std::string error = Load(keys);
        if (!row.failingList) {
            EXPECT_EQ(error, "");
            // The version list from SetUp holds four quoted strings, which makes eight quotes.
            EXPECT_EQ(g_nVersionQuotes, 8);
            continue;
        }
        EXPECT_EQ(error, std::string(signature_text::kListRefused) + ": " + row.failingList + " (" +
                             row.reason + ")");
        // Nothing of the lists is used: no list indexed, nothing written in the game folder.
        EXPECT_EQ(g_nVersionQuotes, 0);
        EXPECT_EQ(g_anServerQuotes[0], 9999);
        EXPECT_EQ(SnapshotFolder(game.path()), before);
        // Checked only when the server list itself is refused; for the other lists this test makes
        // no demand on the stored server text.
        if (std::string(row.failingList) == "svl.evp") {
            EXPECT_TRUE(g_strServerList.empty());
        }
    }
}

TEST_F(SignedLists, WithoutKeysSignaturesAreNeitherFetchedNorLookedAt) {
    // Three states that would be refused if keys were given: a malformed signature, none at all,
    // and a list changed after signing.
    WriteFile(Launcher() / "svl.evp.sig", "garbage");
    std::filesystem::remove(Launcher() / "ipl.evp.sig");
    WriteFile(Launcher() / "vsl.evp", "\"p1.7z\" \"1\"");  // no longer what was signed
    EXPECT_EQ(Load({}), "");
    // Two quoted strings make four quotes, so the changed list was really the one indexed.
    EXPECT_EQ(g_nVersionQuotes, 4);
    for (const std::string& path : server.RequestedPaths())
        EXPECT_EQ(path.find(".sig"), std::string::npos) << path;
}

TEST_F(SignedLists, SignatureAnswersThatAreNoSignature) {
    // An HTTP error other than "not found" is a network failure; a huge answer is read no
    // further than a signature's length.
    server.SetRule("/Launcher/svl.evp.sig", R"({"status": 500})");
    EXPECT_THROW(FetchSignatureFile(server.url("/Launcher/svl.evp.sig"), "zorv-test"),
                 NetworkError);
    EXPECT_NE(Load({publisher.Public()}), "");
    server.Reset();
    // The file is 52428800 bytes long. Its answer must come back as a value of at most 1024 bytes,
    // not as an absent signature, so that it can be judged malformed.
    WriteFile(Launcher() / "big.sig", std::string(50 << 20, 'A'));
    const auto big = FetchSignatureFile(server.url("/Launcher/big.sig"), "zorv-test");
    ASSERT_TRUE(big.has_value());
    EXPECT_LE(big->size(), 1024u);
    // A file that is not there gives no value, which is what separates a missing signature from an
    // empty one.
    EXPECT_FALSE(FetchSignatureFile(server.url("/Launcher/none.sig"), "zorv-test").has_value());
}
