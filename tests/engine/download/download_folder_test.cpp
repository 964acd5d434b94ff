// Patch steps and their downloads: the private download folder, one rule for names, the texts a
// retry or a full disk shows, mirrors, and a resumed archive that fails its CRCs.
#include "download/download_folder.h"

#include <random>

#include "download/archive_download.h"
#include "download/download_texts.h"
#include "download/resume_record.h"
#include "flow/status_texts.h"
#include "flow/update_worker.h"
#include "update_fixture.h"

namespace {

struct DownloadFolderFlow : UpdateFixture {
    void SetUp() override {
        UpdateFixture::SetUp();
        WriteFile(game / kItemTablePath, "item");
        MakeArchive("item.7z", {{"local/common/table/item_1.csv", "item"}});
    }
    UpdateContext Quick() {
        UpdateContext ctx = Context(false);
        ctx.retry.timeScale = 0.01;
        return ctx;
    }
    std::filesystem::path Downloads() { return DownloadFolder(game.path()); }
};
}  // namespace

TEST_F(DownloadFolderFlow, ArchivesNeverTakeAGameFilesName) {
    // Version archives named like the game's own files: the download lands in the private
    // folder, so neither a success nor a failure touches them.
    WriteFile(game / "client.exe", "original client");
    WriteFile(game / "config.ini", "original config");
    MakeArchive("client.exe", {{"data/new.txt", "new"}});
    WriteFile(site / "Launcher/dat/config.ini", "not an archive");
    SetLists(OneServer("item"), "", "\"client.exe\" \"config.ini\"");
    EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::Failed);
    EXPECT_EQ(ReadFile(game / "client.exe"), "original client");
    EXPECT_EQ(ReadFile(game / "config.ini"), "original config");
    EXPECT_EQ(ReadFile(game / "data/new.txt"), "new");
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    EXPECT_TRUE(ui.LastStatus().rfind(status::kExtractFailed, 0) == 0) << ui.LastStatus();
    EXPECT_FALSE(std::filesystem::exists(Downloads()));  // deleted from there, folder and all
}

TEST_F(DownloadFolderFlow, DownloadFolderIsPrivateAndHoldsTheCancelledPart) {
    MakeArchive("big.7z", {{"data/big.bin", RandomBytes(3000000, 3)}}, "-mx0");
    server.SetRule("/Launcher/dat/big.7z", R"({"stall_after": 200000})");
    SetLists(OneServer("item"), "", "\"big.7z\"");
    ui.onStatus = [&](const std::string& text) {
        if (text.rfind("Downloading... ", 0) == 0) RequestCancel();
    };
    EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(game / "big.7z"));
    EXPECT_GT(std::filesystem::file_size(Downloads() / "big.7z"), 0u);
    EXPECT_TRUE(std::filesystem::exists(ResumeRecordPath(Downloads() / "big.7z")));
    EXPECT_EQ(std::filesystem::status(Downloads()).permissions(),
              std::filesystem::perms::owner_all);
}

TEST_F(DownloadFolderFlow, NamesAreFetchedAndSavedAlike) {
    // The list's name is the server's file name and the local one, '%' and non-ASCII included.
    for (const std::string name : {"a%41.7z", "bản-vá.7z"}) {
        SCOPED_TRACE(name);
        server.Reset();
        ui.Locked([&] { ui.statuses.clear(); });
        std::filesystem::remove(game / "game.ver");
        MakeArchive(name, {{"data/x.txt", name}});
        MakeArchive("aA.7z", {{"data/x.txt", "wrong file"}});
        SetLists(OneServer("item"), "", "\"" + name + "\"");
        EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::UpToDate) << ui.LastStatus();
        EXPECT_EQ(ReadFile(game / "data/x.txt"), name);
        // The progress line shows the name decoded, not its bytes one by one.
        EXPECT_TRUE(ui.SawStatusStartingWith("Downloading... " + name + " - 100%"));
    }
    EXPECT_EQ(LocalArchiveName(PatchUrl("http://h", "sub/a%41 b.7z")), "a%41 b.7z");
    EXPECT_EQ(ArchiveDisplayName("\xC3\xA9.7z"), u"\u00E9.7z");
    EXPECT_EQ(ArchiveDisplayName("\xE9.7z"), u"\u00E9.7z");  // not UTF-8: the bytes, one for one
    EXPECT_EQ(ArchiveDisplayName("\xC0\xA2.7z"), std::u16string(u"\u00C0\u00A2.7z"));
}

TEST_F(DownloadFolderFlow, RetriesSayWhyAndTheBarKeepsItsPlace) {
    MakeArchive("v1.7z", {{"data/v1.bin", RandomBytes(500000, 4)}}, "-mx0");
    server.SetRule("/Launcher/dat/v1.7z",
                   R"([{"drop_after": 300000, "times": 1}, {"drop_after": 0, "times": 1},
                       {"status": 503, "retry_after": "9", "times": 1}])");
    SetLists(OneServer("item"), "", "\"v1.7z\"");
    EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    const auto statuses = ui.Locked([&] { return ui.statuses; });
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(), "Mất kết nối, thử lại sau 1 giây (lần 2/8)..."),
        statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Máy chủ đang bận, thử lại sau 9 giây (lần 3/8)..."),
              statuses.end());
    // The bar never went back while the download waited and resumed.
    const auto positions = ui.Locked([&] { return ui.positions; });
    for (std::size_t i = 1; i + 1 < positions.size(); ++i)
        EXPECT_GE(positions[i], positions[i - 1]);
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests.back().range, "bytes=300000-");
}

TEST_F(DownloadFolderFlow, ResumedArchiveThatFailsItsCrcIsFetchedWholeOnce) {
    MakeArchive("v1.7z", {{"data/v1.bin", RandomBytes(400000, 5)}}, "-mx0");
    const std::string good = ReadFile(ArchivePath("v1.7z"));
    SetLists(OneServer("item"), "", "\"v1.7z\"");
    // A kept part that does not match the server's file (and no validator to tell).
    std::filesystem::create_directories(Downloads());
    const auto partial = Downloads() / "v1.7z";
    std::string wrong = good.substr(0, 200000);
    for (std::size_t i = 100; i < wrong.size(); i += 1000) wrong[i] ^= 0x5A;
    WriteFile(partial, wrong);
    ASSERT_TRUE(
        WriteResumeRecord(ResumeRecordPath(partial),
                          ResumeRecord{PatchUrl(server.base(), "v1.7z"), good.size(), "", ""}));
    EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    // The archive's requests (the flow also asks for the site record, which this site lacks).
    std::vector<LoggedRequest> requests;
    for (const LoggedRequest& r : server.Requests())
        if (r.path.rfind("/Launcher/dat/", 0) == 0) requests.push_back(r);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "bytes=200000-");
    EXPECT_EQ(requests[1].range, "");
    EXPECT_FALSE(std::filesystem::exists(Downloads()));
}

TEST_F(DownloadFolderFlow, TooLittleFreeSpaceSaysSoAndChangesNothing) {
    MakeArchive("v1.7z", {{"data/v1.txt", "v1"}});
    server.SetRule("/Launcher/dat/v1.7z", R"({"length": 1152921504606846976})");
    SetLists(OneServer("item"), "", "\"v1.7z\"");
    EXPECT_EQ(UpdateThreadProc(Quick()), FlowResult::Failed);
    EXPECT_EQ(ui.LastStatus().rfind("Không đủ dung lượng trống để tải bản cập nhật: cần ", 0), 0u)
        << ui.LastStatus();
    EXPECT_EQ(ui.closeCaption, "");
    EXPECT_FALSE(std::filesystem::exists(Downloads() / "v1.7z"));
    EXPECT_FALSE(std::filesystem::exists(game / "data/v1.txt"));
    EXPECT_EQ(ReadFile(game / "game.ver"), "0");
}

TEST_F(DownloadFolderFlow, MirrorsServeWhatTheFirstBaseLacks) {
    TempDir mirrorSite;
    TestServer mirror(mirrorSite.path());
    MakeArchive("v1.7z", {{"data/v1.txt", "from the mirror"}});
    std::filesystem::create_directories(mirrorSite / "Launcher/dat");
    std::filesystem::rename(ArchivePath("v1.7z"), mirrorSite / "Launcher/dat/v1.7z");
    SetLists(OneServer("item"), "", "\"v1.7z\"");
    auto ctx = Quick();
    ctx.mirrors = {"http://127.0.0.1:1", mirror.base()};
    EXPECT_EQ(UpdateThreadProc(ctx), FlowResult::UpToDate) << ui.LastStatus();
    EXPECT_EQ(ReadFile(game / "data/v1.txt"), "from the mirror");
    EXPECT_TRUE(ui.SawStatusStartingWith(status::MirrorText(2)));
    EXPECT_EQ(Fetched(), std::vector<std::string>{"v1.7z"});  // one 404 on the first base
}
