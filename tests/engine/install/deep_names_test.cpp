// Names deep rather than many: small files each deep on a chain of folders of its own, named
// there by `7zz rn` (no file system holds such a tree to archive), beside random bytes that make
// the archive large enough to decode while it downloads. Their checks and the install hold
// memory in proportion to the bytes of the names (bench/deep_names_memory.sh measures it); here
// an archive deeper than the system makes folders (1990) must be refused whole, with its
// reason, signed or not, and leave nothing behind, and one 999 deep installs whole.
#include <fstream>

#include "flow/patch_step.h"
#include "flow/status_texts.h"
#include "install/archive_extract.h"
#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "signature/signature_check.h"
#include "signature/signature_texts.h"
#include "update_fixture.h"

namespace fs = std::filesystem;

namespace {

// File `index` of an archive, `depth` folders deep.
std::string DeepName(int index, int depth) {
    std::string name = "d" + std::to_string(index);
    for (int i = 1; i < depth; ++i) name += "/a";
    return name + "/f";
}

struct DeepNames : UpdateFixture {
    // deep.7z: `entries` files, each `depth` folders deep, holding its own name before the move.
    void MakeDeepArchive(int entries, int depth) {
        TempDir src;
        std::vector<std::string> names{"pad.bin"};
        WriteFile(src / "pad.bin", RandomBytes(5u << 20, 7));
        std::ofstream renames(src / "renames.txt");
        for (int i = 0; i < entries; ++i) {
            names.push_back("f" + std::to_string(i));
            WriteFile(src / names.back(), names.back());
            renames << names.back() << "\n" << DeepName(i, depth) << "\n";
        }
        renames.close();
        fs::create_directories(ArchivePath("deep.7z").parent_path());
        fs::remove(ArchivePath("deep.7z"));
        Make7z(ArchivePath("deep.7z"), src.path(), names);
        const std::string rename = "7zz rn -bso0 -bsp0 '" + ArchivePath("deep.7z").string() +
                                   "' '@" + (src / "renames.txt").string() + "'";
        ASSERT_EQ(RunCommand(rename), 0) << rename;
    }

    PatchContext StepContext() {
        PatchContext ctx;
        ctx.gameDir = game.path();
        ctx.url = server.url("/Launcher/dat/deep.7z");
        ctx.userAgent = "zorv-test";
        ctx.ui = &ui;
        ctx.retry.timeScale = 0.01;
        return ctx;
    }

    // Nothing of the archive in the game folder, no staging folder, no download left.
    void ExpectNothingLeft() {
        for (const auto& entry : fs::directory_iterator(game.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == ".zorv-lock" || name == "game.ver") << name;
        }
    }
};

}  // namespace

TEST_F(DeepNames, DeeperThanFoldersAreMadeIsRefusedWholeWithItsReason) {
    MakeDeepArchive(16, 1990);
    const std::string archive = ReadFile(ArchivePath("deep.7z"));
    ASSERT_GT(archive.size(), 4u << 20);

    // Read from the finished file: the error names the entry and says why.
    try {
        ExtractArchive(ArchivePath("deep.7z"), game.path());
        ADD_FAILURE() << "installed";
    } catch (const ExtractError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("d0/a/a/", 0), 0u) << text.substr(0, 100);
        const std::size_t colon = text.rfind(": ");
        ASSERT_NE(colon, std::string::npos);
        EXPECT_GT(text.size(), colon + 2) << "no reason";
        EXPECT_EQ(text.find("/a/", colon), std::string::npos) << text.substr(colon);
    }
    ExpectNothingLeft();

    // Through the step, as it downloads: under the signature of another archive, and on a site
    // without keys.
    const SecretKey publisher = SecretKey::Generate();
    PublisherKeys keys;
    std::string why;
    ASSERT_TRUE(ParsePublicKeyList(PublicKeyText(publisher.Public()), keys, why)) << why;
    WriteFile(ArchivePath("deep.7z.sig"),
              SignFile(publisher, "dat/deep.7z", HashContent(std::string("an older archive"))));
    server.SetRule("/Launcher/dat/deep.7z", R"({"stall_after": 2097152, "stall_seconds": 2})");
    const struct {
        const char* name;
        bool signedSite;
        const char* refusal;
    } cases[] = {
        {"under an old signature", true, signature_text::kArchiveRefused},
        {"without publisher keys", false, status::kExtractFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchContext ctx = StepContext();
        if (c.signedSite) ctx.publisherKeys = keys;
        EXPECT_EQ(DownloadAndInstall(ctx), PatchOutcome::Failed);
        EXPECT_EQ(ui.LastStatus().rfind(c.refusal, 0), 0u) << ui.LastStatus();
        // The technical text names the entry, then says why.
        if (!c.signedSite) {
            const std::string detail = ui.Locked([&] { return ui.failureDetail; });
            EXPECT_EQ(detail.rfind("d0/a/a/", 0), 0u) << detail.substr(0, 100);
            const std::size_t colon = detail.rfind(": ");
            ASSERT_NE(colon, std::string::npos);
            EXPECT_GT(detail.size(), colon + 2) << "no reason";
            EXPECT_EQ(detail.find("/a/", colon), std::string::npos) << detail.substr(colon);
        }
        ExpectNothingLeft();
    }
}

TEST_F(DeepNames, NineHundredNinetyNineDeepInstallsWhole) {
    MakeDeepArchive(4, 999);
    server.SetRule("/Launcher/dat/deep.7z", R"({"stall_after": 2097152, "stall_seconds": 1})");
    ASSERT_EQ(DownloadAndInstall(StepContext()), PatchOutcome::Installed) << ui.LastStatus();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadFile(game / DeepName(i, 999)), "f" + std::to_string(i)) << i;
    EXPECT_EQ(ReadFile(game / "pad.bin"), RandomBytes(5u << 20, 7));
    for (const auto& entry : fs::directory_iterator(game.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".zorv-staging-", 0), 0u);
}
