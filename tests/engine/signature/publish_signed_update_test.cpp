// End to end: a publisher makes a key with zorv-publish, signs a site with it, and zorv-update
// given that public key installs what was signed and refuses what was not. The key is made by
// the test, in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "flow/version_file.h"
#include "signed_site.h"
#include "update_fixture.h"

namespace {

struct PublishAndUpdate : UpdateFixture {
    std::string out, err;
    int Run(const std::string& binary, const std::string& args) {
        const int status = RunCommand(binary + " " + args + " >'" + (scratch / "out").string() +
                                      "' 2>'" + (scratch / "err").string() + "'");
        out = ReadFile(scratch / "out");
        err = ReadFile(scratch / "err");
        return status;
    }
    int Publish(const std::string& args) { return Run(ZORV_PUBLISH_BINARY, args); }
    int Update(const std::string& args) {
        return Run(ZORV_UPDATE_BINARY, args + " --base-url " + server.base() + " --dir '" +
                                           game.path().string() + "' --server 1 --no-launch");
    }
    std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
};

}  // namespace

TEST_F(PublishAndUpdate, SignedSiteUpdatesAndTamperedArchiveIsRefused) {
    TempDir keys;
    const auto keyFile = keys / "publisher.key";
    ASSERT_EQ(Publish("keygen " + Quoted(keyFile)), 0) << err;
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string publicKey = out.substr(0, out.find('\n'));
    ASSERT_EQ(publicKey.rfind("zorv1:", 0), 0u) << out;
    EXPECT_NE(Publish("keygen " + Quoted(keyFile)), 0);  // never over an existing key

    // A site: an empty one made by the tool (signed as it is written), then a version and a
    // server added by hand and the whole site signed.
    ASSERT_EQ(Publish("init " + Quoted(site.path()) + " --key " + Quoted(keyFile)), 0)
        << out << err;
    EXPECT_TRUE(std::filesystem::exists(site / "Launcher/vsl.evp.sig"));
    MakeArchive("v1.7z", {{"client.exe", "signed client"}});
    MakeArchive("item.7z", {{"local/common/table/item_1.csv", "item"}});
    WriteFile(site / "Launcher/vsl.evp", "\"v1.7z\"");
    WriteFile(site / "Launcher/svl.evp", OneServer("item"));
    std::filesystem::create_directories(game / "local/common/table");
    WriteFile(game / "local/common/table/item_1.csv", "item");
    WriteFile(game / "client.exe", "old client");
    WriteFile(game / "game.ver", "0");
    // sign vouches only for what still carries a signature that holds: the files changed by hand
    // are refused and named, and signed once named.
    const std::string sign = "sign " + Quoted(site.path()) + " --key " + Quoted(keyFile);
    EXPECT_EQ(Publish(sign), 1) << out << err;
    EXPECT_NE(err.find("Launcher/vsl.evp.sig: chữ ký không khớp với nội dung"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Launcher/dat/v1.7z.sig: không tìm thấy chữ ký"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(site / "Launcher/dat/v1.7z.sig"));
    ASSERT_EQ(Publish(sign + " vsl.evp svl.evp dat/v1.7z dat/item.7z"), 0) << out << err;
    EXPECT_EQ(Publish("verify " + Quoted(site.path()) + " --public-key " + publicKey), 0) << out;
    EXPECT_EQ(Publish("verify " + server.base() + " --public-key " + publicKey), 0) << out;

    // Tampered on the server: refused, the folder as it was.
    const std::string good = ReadFile(ArchivePath("v1.7z"));
    MakeArchive("v1.7z", {{"client.exe", "evil client"}});
    EXPECT_NE(Publish("verify " + Quoted(site.path()) + " --public-key " + publicKey), 0);
    EXPECT_NE(out.find("Launcher/dat/v1.7z.sig"), std::string::npos) << out;
    // Signing the site again (after a key leak, say) does not vouch for the swapped archive.
    const std::string sigBefore = ReadFile(ArchivePath("v1.7z.sig"));
    EXPECT_EQ(Publish(sign), 1) << out << err;
    EXPECT_NE(err.find("Launcher/dat/v1.7z.sig: chữ ký không khớp với nội dung"), std::string::npos)
        << err;
    EXPECT_EQ(ReadFile(ArchivePath("v1.7z.sig")), sigBefore);
    const FolderSnapshot before = SnapshotFolder(game.path(), {".zorv-lock"});
    EXPECT_EQ(Update("--public-key " + publicKey), 1);
    EXPECT_NE(err.find("Tập tin cập nhật không có chữ ký hợp lệ: dat/v1.7z"), std::string::npos)
        << err;
    EXPECT_EQ(SnapshotFolder(game.path(), {".zorv-lock"}), before);

    // Without the key, this build (made without keys) checks nothing; with a wrong key the lists
    // are refused; with the right one the signed archive installs.
    WriteFile(ArchivePath("v1.7z"), good);
    TempDir other;
    ASSERT_EQ(Publish("keygen " + Quoted(other / "other.key")), 0);
    const std::string otherKey = out.substr(0, out.find('\n'));
    EXPECT_EQ(Update("--public-key " + otherKey), 1);
    EXPECT_NE(err.find("Danh sách cập nhật không có chữ ký hợp lệ: svl.evp"), std::string::npos)
        << err;
    EXPECT_EQ(SnapshotFolder(game.path(), {".zorv-lock"}), before);
    EXPECT_EQ(Update("--public-key " + otherKey + " --public-key " + publicKey), 0) << err;
    EXPECT_EQ(ReadFile(game / "client.exe"), "signed client");
    EXPECT_EQ(ReadInstalledVersion(game.path()), "1");

    EXPECT_EQ(Update("--public-key not-a-key"), 2);
}
