// Signing with zorv-publish: sign vouches only for files whose signature still holds (or that the
// publisher names once checked) and follows no link; a writing command given --key checks the
// site's signatures before any work and changes nothing when it cannot sign what it leaves.
#include <functional>

#include "publish_fixture.h"
#include "signature/content_hash.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"

namespace fs = std::filesystem;

namespace {

std::string Hex(const ContentHash& hash) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char b : hash) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class Signing : public PublishFixture {
protected:
    const std::string item = "id,name\n1,Kiếm\n";
    fs::path game = work / "game";
    fs::path key = work / "publisher.key", otherKey = work / "other.key";
    std::string publicKey, otherPublicKey;

    // A sound site made by the tool and signed as it was written: one server, one file check,
    // one version.
    void SetUp() override {
        publicKey = Keygen(key);
        otherPublicKey = Keygen(otherKey);
        WriteTree(game, {{"bin/engine.dll", {std::string(5000, 'x')}},
                         {"data/a.txt", {"a\n"}},
                         {"local/common/table/item_1.csv", {item}}});
        fs::create_directories(work / "empty");
        const std::string k = " --key " + Q(key);
        ASSERT_EQ(Publish("init " + Q(Site()) + k), 0) << out;
        ASSERT_EQ(Publish("server " + Q(Site()) + " --name S --item-table " +
                          Q(game / "local/common/table/item_1.csv") + " --arg -s1" + k),
                  0)
            << out;
        ASSERT_EQ(Publish("check " + Q(Site()) + " --game " + Q(game) + " bin/engine.dll" + k), 0)
            << out;
        ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(work / "empty") + " --to " +
                          Q(game) + k),
                  0)
            << out;
        ASSERT_EQ(Publish("verify " + Q(Site()) + " --public-key " + publicKey), 0) << out;
        fs::copy(Site(), work / "pristine", fs::copy_options::recursive);
    }

    void Restore() {
        fs::remove_all(Site());
        fs::copy(work / "pristine", Site(), fs::copy_options::recursive);
    }

    fs::path Launcher(const std::string& path) { return Site() / "Launcher" / path; }

    // The file under Launcher/ signed with `keyFile`, as a publisher's other tool would.
    void SignWith(const fs::path& keyFile, const std::string& path) {
        const SecretKey secret = SecretKey::ReadFile(keyFile);
        WriteFile(Launcher(path + ".sig"),
                  SignFile(secret, path, HashContent(ReadFile(Launcher(path)))));
    }

    // patch1.7z replaced by another sound archive, its signature left as it was.
    void SwapArchive() {
        WriteTree(work / "evil", {{"client.exe", {"evil client\n"}}});
        fs::remove(Launcher("dat/patch1.7z"));
        Make7z(Launcher("dat/patch1.7z"), work / "evil", {"client.exe"});
    }

    // The game with one file more, in a folder of its own.
    std::string Next(const std::string& dir) {
        if (!fs::exists(work / dir)) {
            fs::copy(game, work / dir, fs::copy_options::recursive);
            WriteFile(work / dir / "data/new.txt", "new in " + dir + "\n");
        }
        return Q(work / dir);
    }
};

struct SignCase {
    const char* name;
    std::function<void()> prepare;
    std::string args;  // after "sign SITE --key KEY"
    int exit;
    std::vector<std::string> expected;  // each must appear in the output
};

// sign re-signs what still holds and refuses, naming it, anything whose present signature does
// not hold under the key (or a --public-key), unless the publisher names it; a link is refused
// even when named. A refusal signs nothing at all.
TEST_F(Signing, SignVouchesOnlyForWhatHoldsOrIsNamed) {
    const auto swapped = [this] { SwapArchive(); };
    const auto otherKeySigned = [this] {
        for (const char* path : {"svl.evp", "ipl.evp", "vsl.evp", "site.rec", "delivery/manifest-1",
                                 "dat/patch1.7z", "dat/item_s1.7z", "dat/fix_bin_engine.dll.7z"})
            SignWith(otherKey, path);
    };
    const std::vector<SignCase> cases = {
        {"a sound site signed again",
         [] {},
         "",
         0,
         {"Launcher/svl.evp: signed, SHA-256 ", "Launcher/dat/patch1.7z: signed, SHA-256 ",
          "Launcher/site.rec: signed, SHA-256 ", "Launcher/delivery/manifest-1: signed, SHA-256 ",
          "Launcher/delivery/manifest-1.zst: signed, SHA-256 ", "9 files signed"}},
        {"an archive swapped after it was signed",
         swapped,
         "",
         1,
         {"Launcher/dat/patch1.7z.sig: chữ ký không khớp với nội dung", "nothing was signed",
          "dat/patch1.7z"}},
        {"the swapped archive, named once checked",
         swapped,
         "dat/patch1.7z",
         0,
         {"Launcher/dat/patch1.7z: signed as named, SHA-256 "}},
        {"the swapped archive, named as the refusal names it",
         swapped,
         "Launcher/dat/patch1.7z",
         0,
         {"Launcher/dat/patch1.7z: signed as named"}},
        {"a list changed after it was signed",
         [this] {
             const std::string servers = ReadFile(Launcher("svl.evp"));
             WriteFile(Launcher("svl.evp"), servers.substr(0, servers.find("-s1")) + "-s9" +
                                                servers.substr(servers.find("-s1") + 3));
         },
         "",
         1,
         {"Launcher/svl.evp.sig: chữ ký không khớp với nội dung"}},
        {"a manifest changed after it was signed",
         [this] {
             WriteFile(Launcher("delivery/manifest-1"),
                       ReadFile(Launcher("delivery/manifest-1")) + "\n");
         },
         "",
         1,
         {"Launcher/delivery/manifest-1.sig: chữ ký không khớp với nội dung"}},
        {"an archive without a signature",
         [this] { fs::copy_file(Launcher("dat/patch1.7z"), Launcher("dat/extra.7z")); },
         "",
         1,
         {"Launcher/dat/extra.7z.sig: không tìm thấy chữ ký"}},
        {"a malformed signature",
         [this] { WriteFile(Launcher("vsl.evp.sig"), "zorv-sig-1 nonsense\n"); },
         "",
         1,
         {"Launcher/vsl.evp.sig: chữ ký sai định dạng"}},
        {"a site signed with a key not given",
         otherKeySigned,
         "",
         1,
         {"Launcher/svl.evp.sig: chữ ký của khóa không được công nhận"}},
        {"a site signed with a key named by --public-key",
         otherKeySigned,
         "--public-key " + otherPublicKey,
         0,
         {"Launcher/dat/patch1.7z: signed, SHA-256 "}},
        {"an archive that is a link, named",
         [this] {
             fs::rename(Launcher("dat/patch1.7z"), work / "patch1.7z");
             fs::create_symlink(work / "patch1.7z", Launcher("dat/patch1.7z"));
         },
         "dat/patch1.7z",
         1,
         {"Launcher/dat/patch1.7z: a link"}},
        {"a list that is a link",
         [this] {
             fs::rename(Launcher("vsl.evp"), work / "vsl.evp");
             fs::create_symlink(work / "vsl.evp", Launcher("vsl.evp"));
         },
         "",
         1,
         {"Launcher/vsl.evp: a link"}},
        {"the folder of archives is a link",
         [this] {
             fs::rename(Launcher("dat"), work / "dat-elsewhere");
             fs::create_symlink(work / "dat-elsewhere", Launcher("dat"));
         },
         "",
         1,
         {"Launcher/dat: a link"}},
        {"a signature that is a link",
         [this] {
             fs::rename(Launcher("dat/patch1.7z.sig"), work / "patch1.7z.sig");
             fs::create_symlink(work / "patch1.7z.sig", Launcher("dat/patch1.7z.sig"));
         },
         "",
         1,
         {"Launcher/dat/patch1.7z.sig: a link"}},
        {"a name that is no file of the site", [] {}, "dat/none.7z", 1, {"dat/none.7z"}},
        {"a name outside Launcher/", [] {}, "../x.7z", 2, {"../x.7z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        c.prepare();
        const auto before = Contents(Site());
        EXPECT_EQ(Publish("sign " + Q(Site()) + " --key " + Q(key) + " " + c.args), c.exit) << out;
        for (const auto& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
        if (c.exit != 0)
            EXPECT_EQ(Contents(Site()), before) << out;
        else
            EXPECT_EQ(Publish("verify " + Q(Site()) + " --public-key " + publicKey), 0) << out;
    }
}

TEST_F(Signing, SignPrintsTheHashOfEachFileItSigns) {
    ASSERT_EQ(Publish("sign " + Q(Site()) + " --key " + Q(key)), 0) << out;
    for (const char* path : {"svl.evp", "ipl.evp", "vsl.evp", "site.rec", "delivery/manifest-1",
                             "dat/patch1.7z", "dat/item_s1.7z", "dat/fix_bin_engine.dll.7z"})
        EXPECT_NE(out.find(std::string("Launcher/") + path + ": signed, SHA-256 " +
                           Hex(HashContent(ReadFile(Launcher(path)))) + "\n"),
                  std::string::npos)
            << path << "\n"
            << out;
}

struct SignedWrite {
    const char* name;
    std::function<void()> prepare;
    std::function<std::string()> command;  // after "zorv-publish "
    std::vector<std::string> expected;     // each must appear in the output
};

// With --key, a writing command first checks that everything the site keeps is signed with that
// key; when it is not, the command changes nothing and says what to run.
TEST_F(Signing, WritingCommandsCheckTheSignaturesFirst) {
    const std::string site = Q(Site());
    const std::string table = Q(game / "local/common/table/item_1.csv");
    const std::string k = " --key " + Q(key);
    const std::vector<SignedWrite> cases = {
        {"a version while a list's signature does not hold",
         [this] { WriteFile(Launcher("svl.evp"), ReadFile(Launcher("svl.evp")) + "\r\n"); },
         [&] { return "version " + site + " --from " + Q(game) + " --to " + Next("v2") + k; },
         {"Launcher/svl.evp.sig: chữ ký không khớp với nội dung", "zorv-publish sign "}},
        {"a server signed with a key the site is not signed with",
         [] {},
         [&] {
             return "server " + site + " --name S2 --item-table " + table + " --arg -s2 --key " +
                    Q(otherKey);
         },
         {"Launcher/svl.evp.sig: chữ ký của khóa không được công nhận", "zorv-publish sign "}},
        {"a file check while an archive was swapped",
         [this] { SwapArchive(); },
         [&] { return "check " + site + " --game " + Q(game) + " data/a.txt" + k; },
         {"Launcher/dat/patch1.7z.sig: chữ ký không khớp với nội dung"}},
        {"--sign-unsigned-lists with an unsigned archive",
         [this] { fs::remove(Launcher("dat/patch1.7z.sig")); },
         [&] {
             return "version " + site + " --from " + Q(game) + " --to " + Next("v3") + k +
                    " --sign-unsigned-lists";
         },
         {"Launcher/dat/patch1.7z.sig: không tìm thấy chữ ký"}},
        {"--sign-unsigned-lists with a list whose signature does not hold",
         [this] { WriteFile(Launcher("svl.evp"), ReadFile(Launcher("svl.evp")) + "\r\n"); },
         [&] {
             return "server " + site + " --name S2 --item-table " + table + " --arg -s2" + k +
                    " --sign-unsigned-lists";
         },
         {"Launcher/svl.evp.sig: chữ ký không khớp với nội dung"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        c.prepare();
        const auto before = Contents(Site());
        EXPECT_EQ(Publish(c.command()), 1) << out;
        for (const auto& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
        EXPECT_EQ(Contents(Site()), before) << out;
    }
}

// Without --key on a signed site the command writes, and says which signatures no longer hold
// and how to sign them.
TEST_F(Signing, AnUnsignedWriteOnASignedSiteSaysWhatToSign) {
    ASSERT_EQ(Publish("version " + Q(Site()) + " --from " + Q(game) + " --to " + Next("v2")), 0)
        << out;
    EXPECT_NE(out.find("warning: "), std::string::npos) << out;
    EXPECT_NE(out.find("zorv-publish sign "), std::string::npos) << out;
    EXPECT_NE(out.find(" vsl.evp dat/patch2.7z"), std::string::npos) << out;
}

// The publisher who made a site without a key and then adds a signed version: nothing is
// written until the lists are signed, first by sign or as part of the command.
TEST_F(PublishFixture, ASiteMadeWithoutAKeyIsSignedBeforeASignedVersion) {
    const fs::path game = work / "game", empty = work / "empty";
    WriteTree(game, {{"client.exe", {"client\n"}}});
    fs::create_directories(empty);
    const std::string publicKey = Keygen(work / "k.key");
    const std::string k = " --key " + Q(work / "k.key");
    const std::string version = " --from " + Q(empty) + " --to " + Q(game) + k;

    ASSERT_EQ(Publish("init " + Q(Site())), 0) << out;
    const auto before = Contents(Site());
    EXPECT_EQ(Publish("version " + Q(Site()) + version), 1) << out;
    for (const char* e :
         {"Launcher/svl.evp.sig: không tìm thấy chữ ký", "Launcher/ipl.evp.sig",
          "Launcher/vsl.evp.sig", "svl.evp ipl.evp vsl.evp", "--sign-unsigned-lists"})
        EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    EXPECT_EQ(Contents(Site()), before);

    // Signed as part of the command.
    ASSERT_EQ(Publish("version " + Q(Site()) + version + " --sign-unsigned-lists"), 0) << out;
    EXPECT_NE(out.find("Launcher/svl.evp: signed"), std::string::npos) << out;
    EXPECT_EQ(Publish("verify " + Q(Site()) + " --public-key " + publicKey), 0) << out;

    // Or by sign first, which names the lists it will not sign unnamed.
    const fs::path other = work / "other-site";
    ASSERT_EQ(Publish("init " + Q(other)), 0) << out;
    EXPECT_EQ(Publish("sign " + Q(other) + k), 1) << out;
    EXPECT_NE(out.find("Launcher/vsl.evp.sig: không tìm thấy chữ ký"), std::string::npos) << out;
    ASSERT_EQ(Publish("sign " + Q(other) + k + " svl.evp ipl.evp vsl.evp"), 0) << out;
    ASSERT_EQ(Publish("version " + Q(other) + version), 0) << out;
    EXPECT_EQ(Publish("verify " + Q(other) + " --public-key " + publicKey), 0) << out;
}

TEST_F(PublishFixture, UsageShowsTheSigningOptions) {
    ASSERT_EQ(Publish("--help"), 0) << out;
    EXPECT_NE(out.find("zorv-publish init SITE [--player-file GLOB]... [--key KEYFILE "
                       "[--sign-unsigned-lists]]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("zorv-publish sign SITE --key KEYFILE [--public-key KEY]... [FILE]..."),
              std::string::npos)
        << out;
    EXPECT_EQ(Publish("init"), 2);
    EXPECT_NE(out.find("--key KEYFILE"), std::string::npos) << out;
}

}  // namespace
