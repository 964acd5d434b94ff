// A game folder, an update server on 127.0.0.1 and archives made by 7-Zip, for flow tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/utf8_path.h"
#include "files/crc32.h"
#include "flow/patch_step.h"
#include "flow/update_flow.h"
#include "lists/launcher_state.h"
#include "lists/remote_lists.h"
#include "recording_ui.h"
#include "temp_dir.h"
#include "test_server.h"

class UpdateFixture : public ::testing::Test {
protected:
    TempDir site;
    TempDir game;
    TempDir scratch;
    TestServer server{site.path()};
    RecordingUi ui;

    void SetUp() override {
        ResetLauncherState(server.base());
        g_bCancel = 0;
    }

    // An archive under /Launcher/dat/ holding `files` (name -> content), made by 7zz.
    void MakeArchive(const std::string& archiveName,
                     const std::map<std::string, std::string>& files,
                     const std::string& options = "") {
        TempDir src;
        std::vector<std::string> names;
        for (const auto& [name, content] : files) {
            WriteFile(src / PathFromUtf8(name), content);  // UTF-8 names on every system
            names.push_back(name);
        }
        std::filesystem::create_directories(site / "Launcher/dat");
        std::filesystem::remove(site / ("Launcher/dat/" + archiveName));
        Make7z(site / ("Launcher/dat/" + archiveName), src.path(), names, options);
    }

    std::filesystem::path ArchivePath(const std::string& name) {
        return site / ("Launcher/dat/" + name);
    }

    // The three lists, given as their texts, indexed as the panel does.
    void SetLists(const std::string& servers, const std::string& files,
                  const std::string& versions) {
        g_strServerList = DecodeUtf8Text(servers);
        g_strIpList = files;
        g_strVersionList = versions;
        const int count = IndexQuotes(g_strServerList, g_anServerQuotes);
        IndexQuotes(g_strIpList, g_anIpQuotes);
        g_nVersionQuotes = IndexQuotes(g_strVersionList, g_anVersionQuotes);
        ComputeItemChecksum(game.path());
        PreselectServers(count);
    }

    // One server whose item table is `itemContent` from item.7z.
    std::string OneServer(const std::string& itemContent, const std::string& argument = "-s1") {
        const auto crc = CCrc32::Compute(itemContent.data(), itemContent.size());
        return "\"Máy chủ\" \"" + ChecksumTextUpper(crc) + "\" \"" + argument + "\" \"item.7z\"";
    }

    UpdateContext Context(bool launch = false) {
        UpdateContext ctx;
        ctx.gameDir = game.path();
        ctx.baseUrl = server.base();
        ctx.userAgent = "zorv-test";
        ctx.launch = launch;
        ctx.ui = &ui;
        ctx.retry.timeScale = 0.01;  // the back-off schedule in hundredths: no real waits
        return ctx;
    }

    // The archives downloaded, in order. A closed range ("bytes=a-b") is a read ahead of a
    // download (an archive's index), not a download of its own.
    std::vector<std::string> Fetched() {
        std::vector<std::string> out;
        for (const LoggedRequest& r : server.Requests())
            if (r.path.rfind("/Launcher/dat/", 0) == 0 &&
                (r.range.empty() || r.range.back() == '-'))
                out.push_back(r.path.substr(14));
        return out;
    }
};
