// Who starts client.exe, as a table: a Windows client (MZ) with and without `wine` on PATH, a
// native client (ELF, a script), a runner set by the build, one set by the player. Stand-in
// programs write what they were started with into the game folder.
#include "flow/client_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "flow/status_texts.h"
#include "update_fixture.h"

namespace {
using namespace std::chrono_literals;

// A stand-in program: writes "<name>|<arguments>|<WINEDEBUG>" into ran.txt of its working folder.
void WriteStandIn(const std::filesystem::path& path, const std::string& name) {
    WriteFile(path, "#!/bin/sh\necho \"" + name +
                        "|$*|${WINEDEBUG-unset}\" > ran.tmp\n/bin/mv ran.tmp ran.txt\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Sets PATH (or WINEDEBUG) for one case and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

bool WaitForExists(const std::filesystem::path& file) {
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(10ms);
    return std::filesystem::exists(file);
}

std::string WaitForFile(const std::filesystem::path& file) {
    return WaitForExists(file) ? ReadFile(file) : std::string();
}

enum class Client { Windows, Elf, Script };
constexpr const char* kStamp = "1700000000";
}  // namespace

TEST(ClientLaunch, WhoStartsTheClient) {
    const struct {
        const char* name;
        Client client;
        bool wineOnPath;
        const char* buildRunner;
        const char* playerRunner;
        LaunchOutcome outcome;
        const char* ran;  // what ran.txt says; "" for none
    } cases[] = {
        {"MZ, wine on PATH", Client::Windows, true, "", "", LaunchOutcome::Started,
         "wine|client.exe s1 1700000000|-all\n"},
        {"MZ, no wine", Client::Windows, false, "", "", LaunchOutcome::NoWine, ""},
        {"ELF", Client::Elf, true, "", "", LaunchOutcome::Started, ""},
        {"script", Client::Script, true, "", "", LaunchOutcome::Started,
         "client|s1 1700000000|unset\n"},
        {"MZ, build runner", Client::Windows, true, "buildrunner", "", LaunchOutcome::Started,
         "buildrunner|client.exe s1 1700000000|unset\n"},
        {"MZ, build runner, no wine", Client::Windows, false, "buildrunner", "",
         LaunchOutcome::Started, "buildrunner|client.exe s1 1700000000|unset\n"},
        {"MZ, player runner over the build's", Client::Windows, true, "buildrunner", "playerrunner",
         LaunchOutcome::Started, "playerrunner|client.exe s1 1700000000|unset\n"},
        {"ELF, player runner", Client::Elf, true, "", "playerrunner", LaunchOutcome::Started,
         "playerrunner|client.exe s1 1700000000|unset\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir game, bin;
        // PATH holds only the stand-ins: a wine installed on the machine is never found.
        WriteStandIn(bin / "buildrunner", "buildrunner");
        WriteStandIn(bin / "playerrunner", "playerrunner");
        if (c.wineOnPath) WriteStandIn(bin / "wine", "wine");
        const ScopedVariable path("PATH", bin.path().c_str());
        const ScopedVariable debug("WINEDEBUG", nullptr);
        switch (c.client) {
            case Client::Windows:
                WriteFile(game / "client.exe", std::string("MZ\x90\0\3\0\0\0", 8) + "PE stand-in");
                break;
            case Client::Elf:
                // touch: it makes a file of each of its arguments in the game folder.
                std::filesystem::copy_file("/usr/bin/touch", game / "client.exe");
                break;
            case Client::Script:
                WriteStandIn(game / "client.exe", "client");
                break;
        }
        std::filesystem::permissions(game / "client.exe", std::filesystem::perms::owner_all);
        const LaunchOutcome outcome =
            LaunchClient(game.path(), "s1", kStamp, ClientRunner(c.playerRunner, c.buildRunner));
        EXPECT_EQ(outcome, c.outcome);
        if (*c.ran) {
            EXPECT_EQ(WaitForFile(game / "ran.txt"), c.ran);
        } else if (c.client == Client::Elf) {
            // Started directly, in the game folder, with the same words.
            EXPECT_TRUE(WaitForExists(game / kStamp));
            EXPECT_TRUE(std::filesystem::exists(game / "s1"));
            EXPECT_FALSE(std::filesystem::exists(game / "ran.txt"));
        } else {
            std::this_thread::sleep_for(200ms);
            EXPECT_FALSE(std::filesystem::exists(game / "ran.txt"));
        }
    }
}

TEST(ClientLaunch, WineKeepsAWinedebugThePlayerSet) {
    TempDir game, bin;
    WriteStandIn(bin / "wine", "wine");
    const ScopedVariable path("PATH", bin.path().c_str());
    const ScopedVariable debug("WINEDEBUG", "err+all");
    WriteFile(game / "client.exe", "MZ stand-in");
    EXPECT_EQ(LaunchClient(game.path(), "s1", kStamp, ""), LaunchOutcome::Started);
    EXPECT_EQ(WaitForFile(game / "ran.txt"), "wine|client.exe s1 1700000000|err+all\n");
}

TEST(ClientLaunch, PathLookUpSkipsTheCurrentFolder) {
    TempDir bin;
    WriteStandIn(bin / "wine", "wine");
    WriteFile(bin / "plain", "not executable");
    EXPECT_EQ(FindOnPath("wine", (":" + bin.path().string()).c_str()), bin / "wine");
    EXPECT_EQ(FindOnPath("plain", bin.path().c_str()), std::nullopt);
    EXPECT_EQ(FindOnPath("wine", ""), std::nullopt);
    EXPECT_EQ(FindOnPath("./wine", bin.path().c_str()), std::nullopt);
}

struct WindowsClientFlow : UpdateFixture {};

TEST_F(WindowsClientFlow, WithoutWineTheFlowSaysSoAndTheLaunchFails) {
    TempDir bin;  // nothing on PATH
    const ScopedVariable path("PATH", bin.path().c_str());
    WriteFile(game / kItemTablePath, "item");  // up to date: nothing to download
    SetLists(OneServer("item"), "", "");
    WriteFile(game / "client.exe", "MZ stand-in");
    EXPECT_EQ(UpdateThreadProc(Context(true)), FlowResult::LaunchFailed);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{status::kNoWine}));
    EXPECT_FALSE(ui.clientStarted);
}
