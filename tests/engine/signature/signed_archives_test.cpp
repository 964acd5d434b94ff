// Archives through the whole update on a real server on 127.0.0.1: with publisher keys an
// archive is hashed as it downloads and installed only when its signature holds; any other way,
// the game folder stays exactly as it was and game.ver is not advanced.
#include <gtest/gtest.h>

#include <functional>

#include "download/retry_policy.h"
#include "flow/status_texts.h"
#include "flow/version_file.h"
#include "signature/signature_texts.h"
#include "signed_site.h"
#include "update_fixture.h"

namespace {

// Each test builds the site with MakeSite, may then alter it, and calls Run. That order matters:
// MakeSite signs the bytes on disk, so a later change leaves the signature behind. The key `next`
// is accepted only when a test adds it to the list.
class SignedArchives : public UpdateFixture {
protected:
    SecretKey publisher = SecretKey::Generate();
    SecretKey next = SecretKey::Generate();
    const std::string item = "item table\n";

    std::filesystem::path Launcher() { return site / "Launcher"; }

    // A game at version 0 whose item table is current; the site has p1.7z and p2.7z, signed.
    void MakeSite() {
        // MakeSite runs once per table row, so whatever an earlier run left has to go, a partial
        // file in .zorv-downloads included; otherwise the next row could resume it.
        std::filesystem::remove_all(game.path());
        std::filesystem::create_directories(game / "local/common/table");
        WriteFile(game / "local/common/table/item_1.csv", item);
        WriteFile(game / "client.exe", "old client");
        WriteFile(game / "game.ver", "0");
        // This is 3145728 bytes, stored without compression by -mx0, so the archive is at least
        // that long: the edit at 1 << 20 and the cut at 1500000 both fall inside it.
        std::string big(3 << 20, '\0');
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 >> 5);
        MakeArchive("p1.7z", {{"client.exe", "new client"}, {"data.bin", big}}, "-mx0");
        MakeArchive("p2.7z", {{"client.exe", "other client"}}, "-mx0");
        SignSiteFile(publisher, Launcher(), "dat/p1.7z");
        SignSiteFile(publisher, Launcher(), "dat/p2.7z");
        server.Reset();
        // Statuses of an earlier row would otherwise still be there when the table checks that no
        // extraction was announced.
        ui.Locked([&] {
            ui.statuses.clear();
            return 0;
        });
        // Only p1.7z is listed. The other archive lies on the site, validly signed, to be served
        // in its place.
        SetLists(OneServer(item), "", "\"p1.7z\"");
    }

    FlowResult Run(const PublisherKeys& keys, bool retry = true) {
        UpdateContext ctx = Context();
        ctx.publisherKeys = keys;
        // Without retries a broken connection ends the run and leaves a partial file for the next
        // one; with them the same run could finish the download.
        if (!retry) ctx.retry = RetryPolicy::None();
        return UpdateThreadProc(ctx);
    }

    std::string Requested() {
        std::string all;
        for (const std::string& path : server.RequestedPaths()) all += path + " ";
        return all;
    }

    void Installed() {
        EXPECT_EQ(ReadFile(game / "client.exe"), "new client");
        EXPECT_EQ(ReadInstalledVersion(game.path()), "1");
        EXPECT_FALSE(std::filesystem::exists(game / ".zorv-downloads"));
    }
};

std::string ChangeByte(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x01);
    return s;
}

}  // namespace

TEST_F(SignedArchives, Table) {
    const auto dat = [&](const std::string& name) { return Launcher() / "dat" / name; };
    // The tamper step runs after MakeSite, on freshly signed files. The rows that swap signatures
    // use ones that are genuine for the bytes served but were made for another path, "dat/p2.7z"
    // or "vsl.evp", so only the signed path can expose them. Index 70 of the signature file lies
    // among its base64 characters, which run from 28 to 113 before the padding.
    struct Row {
        const char* name;
        std::function<void()> tamper;
        const char* reason;  // nullptr: installs
        bool twoKeys = false;
    } rows[] = {
        {"signed", [] {}, nullptr},
        {"one byte of the archive changed",
         [&] { WriteFile(dat("p1.7z"), ChangeByte(ReadFile(dat("p1.7z")), 1 << 20)); },
         signature_text::kMismatch},
        {"the archive's last byte changed",
         [&] {
             const std::string a = ReadFile(dat("p1.7z"));
             WriteFile(dat("p1.7z"), ChangeByte(a, a.size() - 1));
         },
         signature_text::kMismatch},
        {"one character of the signature changed",
         [&] {
             std::string s = ReadFile(dat("p1.7z.sig"));
             s[70] = s[70] == 'A' ? 'B' : 'A';
             WriteFile(dat("p1.7z.sig"), s);
         },
         signature_text::kMismatch},
        {"another archive with its own signature, served under this name",
         [&] {
             WriteFile(dat("p1.7z"), ReadFile(dat("p2.7z")));
             WriteFile(dat("p1.7z.sig"), ReadFile(dat("p2.7z.sig")));
         },
         signature_text::kMismatch},
        {"a list's signature served for the archive",
         [&] {
             std::filesystem::create_directories(Launcher());
             WriteFile(Launcher() / "vsl.evp", ReadFile(dat("p1.7z")));
             SignSiteFile(publisher, Launcher(), "vsl.evp");
             WriteFile(dat("p1.7z.sig"), ReadFile(Launcher() / "vsl.evp.sig"));
         },
         signature_text::kMismatch},
        {"no signature", [&] { std::filesystem::remove(dat("p1.7z.sig")); },
         signature_text::kMissing},
        {"an empty signature", [&] { WriteFile(dat("p1.7z.sig"), ""); },
         signature_text::kMalformed},
        {"signed by a key not accepted", [&] { SignSiteFile(next, Launcher(), "dat/p1.7z"); },
         signature_text::kUnknownKey},
        {"two keys, signed by the old one", [] {}, nullptr, true},
        {"two keys, signed by the new one", [&] { SignSiteFile(next, Launcher(), "dat/p1.7z"); },
         nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeSite();
        row.tamper();
        // Taken just before the run, so the comparison below covers contents, permissions,
        // game.ver and any download folder left behind.
        const FolderSnapshot before = SnapshotFolder(game.path());
        PublisherKeys keys{publisher.Public()};
        if (row.twoKeys) keys.push_back(next.Public());
        const FlowResult result = Run(keys);
        if (!row.reason) {
            EXPECT_EQ(result, FlowResult::UpToDate) << ui.LastStatus() << " " << Requested();
            Installed();
            continue;
        }
        EXPECT_EQ(result, FlowResult::Failed);
        EXPECT_EQ(ui.LastStatus(), std::string(signature_text::kArchiveRefused) + ": dat/p1.7z (" +
                                       row.reason + ")");
        EXPECT_EQ(SnapshotFolder(game.path()), before);
        // An unchanged folder could also come from undoing an install; this check requires that
        // unpacking was never announced.
        EXPECT_FALSE(ui.SawStatusStartingWith(status::kExtracting));
    }
}

TEST_F(SignedArchives, BuiltWithoutKeysSignaturesPlayNoPart) {
    // Both elements are cast to const char* because the loop deduces one element type from the
    // braced list; a literal beside a bare nullptr gives two, and the code would not compile.
    for (const char* sig :
         {static_cast<const char*>("garbage\n"), static_cast<const char*>(nullptr)}) {
        MakeSite();
        if (sig)
            WriteFile(Launcher() / "dat/p1.7z.sig", sig);
        else
            std::filesystem::remove(Launcher() / "dat/p1.7z.sig");
        EXPECT_EQ(Run({}), FlowResult::UpToDate) << ui.LastStatus() << " " << Requested();
        Installed();
        for (const std::string& path : server.RequestedPaths())
            EXPECT_EQ(path.find(".sig"), std::string::npos) << path;
    }
}

// A download cut off and resumed in a later run: the kept part is hashed when the download
// resumes, so the signature holds over the whole file, and a bad one still refuses it.
TEST_F(SignedArchives, ResumedDownloads) {
    const PublisherKeys keys{publisher.Public()};
    const auto cutFirstRun = [&] {
        // The server drops the connection once, after 1500000 bytes, and Run gets no retries, so
        // the first run must fail and leave its part on disk.
        server.SetRule("/Launcher/dat/p1.7z", R"({"drop_after": 1500000, "times": 1})");
        EXPECT_EQ(Run(keys, false), FlowResult::Failed);
        EXPECT_TRUE(std::filesystem::exists(game / ".zorv-downloads/p1.7z"));
    };

    {
        SCOPED_TRACE("good signature");
        MakeSite();
        cutFirstRun();
        // Clears the log of the first run, so that the ranges collected below belong to the second
        // run alone.
        server.Reset();
        EXPECT_EQ(Run(keys), FlowResult::UpToDate) << ui.LastStatus() << " " << Requested();
        Installed();
        // The second run asked only for the rest of the file, once: the kept part was hashed
        // from the disk, so the signature held without fetching the archive whole again.
        std::vector<std::string> ranges;
        for (const LoggedRequest& r : server.Requests())
            if (r.path == "/Launcher/dat/p1.7z") ranges.push_back(r.range);
        EXPECT_EQ(ranges, std::vector<std::string>{"bytes=1500000-"});
    }
    {
        SCOPED_TRACE("the kept part changed on disk: fetched whole again, then installed");
        MakeSite();
        cutFirstRun();
        const auto kept = game / ".zorv-downloads/p1.7z";
        // Byte 1000 lies in the kept 1500000 bytes, so a hash that includes them cannot fit the
        // signature. The site's copy is sound, so the run has to recover instead of refusing the
        // archive.
        WriteFile(kept, ChangeByte(ReadFile(kept), 1000));
        EXPECT_EQ(Run(keys), FlowResult::UpToDate) << ui.LastStatus() << " " << Requested();
        Installed();
    }
    {
        SCOPED_TRACE("bad signature");
        MakeSite();
        // Taken before the first run, so the final comparison also requires the partial download
        // to be gone.
        const FolderSnapshot before = SnapshotFolder(game.path());
        const std::string a = ReadFile(Launcher() / "dat/p1.7z");
        // The changed byte is ten from the end, beyond the cut: the kept part is sound and the
        // fault arrives only with the resumed rest.
        WriteFile(Launcher() / "dat/p1.7z", ChangeByte(a, a.size() - 10));
        cutFirstRun();
        EXPECT_EQ(Run(keys), FlowResult::Failed);
        EXPECT_EQ(ui.LastStatus(), std::string(signature_text::kArchiveRefused) + ": dat/p1.7z (" +
                                       signature_text::kMismatch + ")");
        EXPECT_EQ(SnapshotFolder(game.path()), before);
    }
}
