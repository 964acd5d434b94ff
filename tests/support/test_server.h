// The python test server (tests/http_test_server.py) run on 127.0.0.1 for one test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// One request as the server logged it.
struct LoggedRequest {
    std::string path;
    std::string range;         // the Range header, empty for none
    std::string ifRange;       // the If-Range header
    std::string cacheControl;  // the Cache-Control header
    long long sent = 0;        // body bytes the server sent
};

class TestServer {
public:
    // Serves the files under `root` on an ephemeral port.
    explicit TestServer(const std::filesystem::path& root);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "http://127.0.0.1:<port>"
    std::string base() const;
    std::string url(const std::string& path) const { return base() + path; }

    // Sets the rule of `path` (see the script's doc string), e.g. R"({"status": 404})".
    void SetRule(const std::string& path, const std::string& ruleJson);
    void Reset();

    // Paths of the GET requests so far, in order (the control requests are not logged).
    std::vector<std::string> RequestedPaths() const;
    // The raw JSON of the request log.
    std::string LogJson() const;
    // The GET requests so far, in order, with their ranges and the bytes sent.
    std::vector<LoggedRequest> Requests() const;

protected:
    TestServer() = default;
    // Starts `script` under python with `args`, tied to this process's life; reads its port.
    void Spawn(const char* script, const std::vector<std::string>& args);

private:
    std::string Post(const std::string& path, const std::string& body) const;
    pid_t pid_ = -1;
    int port_ = 0;
    int lifeline_ = -1;  // the server ends when this pipe's end closes, with this process
};

// tests/forward_proxy.py on 127.0.0.1: "http://127.0.0.1:<port>" as http_proxy forwards requests
// to 127.0.0.1 and logs their URLs (LogJson()).
class ForwardProxy : public TestServer {
public:
    ForwardProxy();
};

// Runs a shell command and answers its exit status; throws when it cannot run.
int RunCommand(const std::string& command);

// Makes a 7z archive with 7-Zip: `7zz a <archive> <entries...>` run inside `from`.
void Make7z(const std::filesystem::path& archive, const std::filesystem::path& from,
            const std::vector<std::string>& entries, const std::string& extraOptions = "");
