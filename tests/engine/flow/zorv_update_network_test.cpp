// zorv-update on a real network's bad days: mirrors, --no-retry, proxies, base addresses, and a
// server number beyond the list.
#include "download/download_folder.h"
#include "update_fixture.h"

namespace {
struct ZorvUpdateNetwork : UpdateFixture {
    std::string out, err;
    // Runs the program through a shell. `environment` stands before the command as assignments, so
    // the variables reach this one run only. Both outputs go to files and are read back into `out`
    // and `err`, which each call overwrites.
    int Run(const std::string& args, const std::string& environment = "") {
        const std::string command = environment + " " + std::string(ZORV_UPDATE_BINARY) + " " +
                                    args + " --dir '" + game.path().string() + "' >'" +
                                    (scratch / "out").string() + "' 2>'" +
                                    (scratch / "err").string() + "'";
        const int status = RunCommand(command);
        out = ReadFile(scratch / "out");
        err = ReadFile(scratch / "err");
        return status;
    }
    void ServeLists(const std::string& servers) {
        WriteFile(site / "Launcher/svl.evp", servers);
        WriteFile(site / "Launcher/ipl.evp", "");
        WriteFile(site / "Launcher/vsl.evp", "\"v0.7z\"");
        // Stored without compression: 300000 equal letters would otherwise shrink to almost
        // nothing, and the archive has to be longer than the 100000 bytes after which a test below
        // cuts the connection.
        MakeArchive("v0.7z", {{"data/v0.txt", std::string(300000, 'z')}}, "-mx0");
        MakeArchive("item.7z", {{"local/common/table/item_1.csv", "item"}});
    }
};
}  // namespace

TEST_F(ZorvUpdateNetwork, ServerBeyondTheListExitsTwo) {
    // Two servers are listed, so 3 is just past the end and 2 is the last valid number.
    ServeLists(OneServer("item") + " " + OneServer("item"));
    EXPECT_EQ(Run("--base-url " + server.base() + " --server 3 --no-launch"), 2) << err;
    EXPECT_NE(err.find("--server 3"), std::string::npos) << err;
    EXPECT_EQ(Run("--base-url " + server.base() + " --server 2 --no-launch"), 0) << err;
}

TEST_F(ZorvUpdateNetwork, MirrorsAndATrailingSlash) {
    ServeLists(OneServer("item"));
    // Nothing is expected to listen on port 1, so the base address fails and the mirror must serve
    // everything, even with --no-retry. Both addresses end in a slash, which must not turn into
    // "//" in the requested paths.
    EXPECT_EQ(Run("--base-url http://127.0.0.1:1/ --mirror " + server.base() +
                  "/ --no-retry --server 1 --no-launch"),
              0)
        << err;
    EXPECT_EQ(ReadFile(game / "game.ver"), "1");
    for (const auto& path : server.RequestedPaths())
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
}

TEST_F(ZorvUpdateNetwork, NoRetryFailsAtOnceAndTheNextRunResumes) {
    ServeLists(OneServer("item"));
    // The connection drops once, after 100000 bytes. Without retries that ends the run, and the
    // part received stays in the download folder under the archive's name.
    server.SetRule("/Launcher/dat/v0.7z", R"({"drop_after": 100000, "times": 1})");
    EXPECT_EQ(Run("--base-url " + server.base() + " --server 1 --no-launch --no-retry"), 1);
    EXPECT_NE(err.find("bytes remaining"), std::string::npos) << err;
    EXPECT_EQ(std::filesystem::file_size(DownloadFolder(game.path()) / "v0.7z"), 100000u);

    server.Reset();
    EXPECT_EQ(Run("--base-url " + server.base() + " --server 1 --no-launch"), 0) << err;
    const auto requests = server.Requests();
    bool resumed = false;
    // Each request for the archive overwrites the flag, so the last one decides: it must ask for
    // the rest from byte 100000, not for the whole file.
    for (const auto& r : requests)
        if (r.path == "/Launcher/dat/v0.7z") resumed = r.range == "bytes=100000-";
    EXPECT_TRUE(resumed);
    // The download folder goes once nothing in it is needed any more.
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder(game.path())));
}

TEST_F(ZorvUpdateNetwork, ProxiesFromTheEnvironment) {
    ServeLists(OneServer("item"));
    ForwardProxy proxy;
    const std::string via = "http_proxy=" + proxy.base();
    EXPECT_EQ(Run("--base-url " + server.base() + " --server 1 --no-launch", via), 0) << err;
    // A proxy is asked for the full address, so its log holds the server's base followed by the
    // path.
    const std::string log = proxy.LogJson();
    for (const char* path : {"/Launcher/svl.evp", "/Launcher/vsl.evp", "/Launcher/dat/v0.7z"})
        EXPECT_NE(log.find(server.base() + path), std::string::npos) << path << " " << log;

    // no_proxy names the hosts reached directly.
    std::filesystem::remove(game / "game.ver");
    // With game.ver gone, v0.7z has to be fetched again, so this run does make requests. The
    // proxy's log must stay exactly as it was.
    EXPECT_EQ(
        Run("--base-url " + server.base() + " --server 1 --no-launch", via + " no_proxy=127.0.0.1"),
        0)
        << err;
    EXPECT_EQ(proxy.LogJson(), log);
}
