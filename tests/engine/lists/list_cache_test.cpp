// The kept lists: written whole and read back exactly; anything damaged, cut short, swapped for a
// link or a special file is not taken; what is taken is indexed like a fresh load.
#include "lists/list_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/errors.h"
#include "files/crc32.h"
#include "lists/launcher_state.h"
#include "lists/quoted_fields.h"
#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {
CachedLists Sample() {
    CachedLists lists;
    // Non-ASCII names, a lone CR, a character beyond the 16-bit range and a NUL in the text.
    lists.serverList =
        u"\"Rồng Thiêng\" \"0A1B2C3D\" \"-s 1\" \"i1.7z\"\n\"Kỳ Lân\r\" \"𝄞\" "
        u"\"-s\0 3\" \"i3.7z\"\n"s;
    lists.serverList += char16_t(0xFEFF);
    lists.ipList = "\"bin/a.dll\" \"1234ABCD\" \"\xff\xfe\" \"a.7z\" \"x\" \"y\"";
    lists.versionList = "\"patch1.7z\"\n\"patch2.7z\"\n";
    return lists;
}

void ExpectSame(const CachedLists& a, const CachedLists& b) {
    EXPECT_EQ(a.serverList, b.serverList);
    EXPECT_EQ(a.ipList, b.ipList);
    EXPECT_EQ(a.versionList, b.versionList);
}
}  // namespace

TEST(ListCache, KeepsTheListsExactlyAndReplacesTheLastOnes) {
    TempDir game;
    EXPECT_FALSE(LoadListCache(game.path()));  // none yet

    SaveListCache(game.path(), CachedLists{u"old", "old", "old"});
    const CachedLists lists = Sample();
    SaveListCache(game.path(), lists);
    const auto loaded = LoadListCache(game.path());
    ASSERT_TRUE(loaded);
    ExpectSame(*loaded, lists);

    SaveListCache(game.path(), CachedLists{});  // empty lists are lists too
    const auto empty = LoadListCache(game.path());
    ASSERT_TRUE(empty);
    ExpectSame(*empty, CachedLists{});

    // Only the kept file is left in the folder: the one written beside it was renamed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kListCacheName});
}

TEST(ListCache, TakesNothingFromADamagedFile) {
    TempDir game;
    SaveListCache(game.path(), Sample());
    const std::string good = ReadFile(game / kListCacheName);

    std::vector<std::pair<std::string, std::string>> cases;
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{13}, std::size_t{20},
                            good.size() / 2, good.size() - 14, good.size() - 1})
        cases.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
    for (std::size_t at :
         {std::size_t{2}, std::size_t{14}, std::size_t{40}, good.size() - 20, good.size() - 3}) {
        std::string flipped = good;
        flipped[at] ^= 0x01;
        cases.emplace_back("bit flipped at " + std::to_string(at), flipped);
    }
    cases.emplace_back("trailing bytes", good + "x");
    cases.emplace_back("another format", "zorv-lists 3\n" + good.substr(13));
    cases.emplace_back("a size past the end", "zorv-lists 1\n999999999\nabc\n");
    cases.emplace_back("a size beyond any number", "zorv-lists 1\n99999999999999999999999\n");
    cases.emplace_back("a negative size", "zorv-lists 1\n-1\n\n");
    cases.emplace_back("an odd-sized server list", "zorv-lists 1\n3\nabc\n0\n\n0\n\ncrc 0\n");
    for (const auto& [what, bytes] : cases) {
        WriteFile(game / kListCacheName, bytes);
        EXPECT_FALSE(LoadListCache(game.path())) << what;
    }

    // Not a regular file of its own: a link to good lists, a folder, a pipe.
    TempDir elsewhere;
    SaveListCache(elsewhere.path(), Sample());
    fs::remove(game / kListCacheName);
    fs::create_symlink(elsewhere / kListCacheName, game / kListCacheName);
    EXPECT_FALSE(LoadListCache(game.path())) << "symlink";
    fs::remove(game / kListCacheName);
    fs::create_directory(game / kListCacheName);
    EXPECT_FALSE(LoadListCache(game.path())) << "folder";
    fs::remove(game / kListCacheName);
    ASSERT_EQ(::mkfifo((game / kListCacheName).c_str(), 0600), 0);
    EXPECT_FALSE(LoadListCache(game.path())) << "pipe";  // and does not hang on it
}

TEST(ListCache, WritesThroughNoLinkAndSaysWhyItCannotWrite) {
    TempDir game, elsewhere;
    // A link where the new file is written must not lead the write elsewhere.
    fs::create_symlink(elsewhere / "victim", game / (std::string(kListCacheName) + ".zorv-new"));
    EXPECT_THROW(SaveListCache(game.path(), Sample()), FileError);
    EXPECT_FALSE(fs::exists(elsewhere / "victim"));
    EXPECT_FALSE(fs::exists(game / kListCacheName));

    try {
        SaveListCache(game / "missing", Sample());
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
}

TEST(ListCache, KeptListsAreIndexedLikeAFreshLoad) {
    ResetLauncherState("http://127.0.0.1:1");
    CachedLists lists;
    lists.serverList = u"\"A\" \"1\" \"2\" \"3\"\n\"B\" \"4\" \"5\" \"6\"\n";
    lists.ipList = "\"f\" \"c\" \"x\" \"a.7z\" \"-\" \"-\"";
    lists.versionList = "\"p1.7z\"\n\"p2.7z\"\n\"p3.7z\"\n";
    const int serverQuotes = UseCachedLists(lists);

    std::array<std::int32_t, kServerQuoteSlots> servers;
    std::array<std::int32_t, kIpQuoteSlots> ips;
    std::array<std::int32_t, kVersionQuoteSlots> versions;
    servers.fill(kNoQuote);
    ips.fill(kNoQuote);
    versions.fill(kNoQuote);
    EXPECT_EQ(serverQuotes, IndexQuotes(lists.serverList, servers));
    EXPECT_EQ(g_nVersionQuotes, IndexQuotes(lists.versionList, versions));
    IndexQuotes(lists.ipList, ips);
    EXPECT_EQ(g_anServerQuotes, servers);
    EXPECT_EQ(g_anIpQuotes, ips);
    EXPECT_EQ(g_anVersionQuotes, versions);
    ExpectSame(ListsInState(), lists);
    ResetLauncherState("http://127.0.0.1:1");
}

// With publisher keys, kept lists are taken only when the kept bodies carry signatures that
// hold and the kept lists are what those bodies give: a cache written by hand (its CRC made to
// match), by an older launcher or under another key is not trusted offline.
TEST(ListCache, WithKeysKeptListsMustStillBeSigned) {
    TempDir game;
    const SecretKey publisher = SecretKey::Generate();
    const SecretKey stranger = SecretKey::Generate();
    PublisherKeys keys;
    std::string why;
    ASSERT_TRUE(ParsePublicKeyList(PublicKeyText(publisher.Public()), keys, why)) << why;
    const std::string bodies[3] = {"\"R\xe1\xbb\x93ng\" \"0A1B2C3D\" \"-s 1\" \"i1.7z\"\n",
                                   "\"bin/a.dll\" \"1234ABCD\" \"a.7z\"", "\"p1.7z\"\n"};
    auto signedBy = [&](const SecretKey& key) {
        CachedLists lists{u"\"R\u1ed3ng\" \"0A1B2C3D\" \"-s 1\" \"i1.7z\"\n", bodies[1], bodies[2]};
        for (int i = 0; i < 3; ++i)
            lists.received[i] = {bodies[i], SignFile(key, kListNames[i], HashContent(bodies[i]))};
        return lists;
    };

    SaveListCache(game.path(), signedBy(publisher));
    const auto loaded = LoadListCache(game.path(), keys);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->serverList, signedBy(publisher).serverList);
    EXPECT_EQ(loaded->received[2].body, bodies[2]);

    CachedLists swapped = signedBy(publisher);
    swapped.versionList = "\"evil.7z\"\n";
    CachedLists swappedBody = signedBy(publisher);
    swappedBody.received[1].body = swappedBody.ipList = "\"bin/a.dll\" \"00000000\" \"e.7z\"";
    CachedLists unsignedLists = signedBy(publisher);
    for (ReceivedList& list : unsignedLists.received) list.signature.clear();
    const struct {
        const char* what;
        CachedLists lists;
    } refused[] = {
        {"a kept list swapped", swapped},
        {"a kept body swapped", swappedBody},
        {"signed by another key", signedBy(stranger)},
        {"no signatures kept", unsignedLists},
        {"no bodies kept (an older cache)", CachedLists{u"\"A\"", "", ""}},
    };
    for (const auto& c : refused) {
        SaveListCache(game.path(), c.lists);
        EXPECT_FALSE(LoadListCache(game.path(), keys)) << c.what;
        EXPECT_TRUE(LoadListCache(game.path())) << c.what << " (without keys)";
    }
    // A cache of the first format holds no bodies: taken without keys only.
    const std::string v1 = "zorv-lists 1\n0\n\n0\n\n0\n\n";
    WriteFile(game / kListCacheName,
              v1 + "crc " + ChecksumText(CCrc32::Compute(v1.data(), v1.size())) + "\n");
    EXPECT_TRUE(LoadListCache(game.path()));
    EXPECT_FALSE(LoadListCache(game.path(), keys));
}
