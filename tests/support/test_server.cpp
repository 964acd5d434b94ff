/*
 * Starts a server script in a process of its own and talks to it over HTTP with libcurl. Both
 * constructors go through Spawn, which has two builds: one launches python directly and reads the
 * port from its output, the other asks a helper to do so and reads the port from the reply. Spawn
 * must have set port_ before any request, as base() builds the address from it. The replies are
 * JSON picked apart by plain text search, so the parsing depends on the exact spacing and key
 * order.
 */
#include "test_server.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
// libcurl takes a return value other than the number of bytes offered as a write error and ends
// the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A null postBody makes a GET, anything else a POST. Only transport errors throw: an HTTP status
// such as 404 still gives CURLE_OK, and its body is returned.
std::string Request(const std::string& url, const std::string* postBody) {
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // the control requests never go through a proxy
    // libcurl keeps this pointer without copying the text, so the string must stay alive and
    // unchanged until the transfer ends.
    if (postBody) curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->c_str());
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) throw std::runtime_error("test server request failed: " + url);
    return body;
}
}  // namespace

TestServer::TestServer(const std::filesystem::path& root) {
    Spawn(ZORV_TEST_SERVER_SCRIPT, {"--root", root.string()});
}

// The base object is complete before Spawn runs, so ~TestServer still runs if Spawn throws.
ForwardProxy::ForwardProxy() {
    Spawn(ZORV_FORWARD_PROXY_SCRIPT, {});
}

#ifdef _WIN32
// Under Wine, the servers and commands run on the Linux side (tests/support/linux_side.py), at the
// address the test script gives in ZORV_LINUX_SIDE.
namespace {
std::string LinuxSide(const std::string& path) {
    const char* at = std::getenv("ZORV_LINUX_SIDE");
    if (!at || !*at)
        throw std::runtime_error("ZORV_LINUX_SIDE is not set (scripts/test-windows.sh)");
    return at + path;
}

// Escapes quotes and backslashes only, so the text must hold no control characters.
std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The 4 covers two quotes, the colon and one space. In {"id": 12}, the key is found at 1 and the
// number starts at 1 + 2 + 4 = 7; stoll stops at the brace.
long long JsonNumber(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) throw std::runtime_error("the Linux side answered " + json);
    return std::stoll(json.substr(at + key.size() + 4));
}
}  // namespace

void TestServer::Spawn(const char* script, const std::vector<std::string>& args) {
    std::string body = "{\"script\": " + JsonText(script) + ", \"args\": [";
    for (std::size_t i = 0; i < args.size(); ++i) body += (i ? ", " : "") + JsonText(args[i]);
    // The += closes the array and the object in place and yields body itself, whose address is
    // then passed.
    const std::string reply = Request(LinuxSide("/start"), &(body += "]}"));
    pid_ = static_cast<pid_t>(JsonNumber(reply, "id"));
    port_ = static_cast<int>(JsonNumber(reply, "port"));
    if (port_ <= 0) throw std::runtime_error("the test server did not start");
}

TestServer::~TestServer() {
    if (pid_ <= 0) return;
    // An exception leaving a destructor would end the test program, so a failed stop is ignored.
    try {
        const std::string body = "{\"id\": " + std::to_string(pid_) + "}";
        Request(LinuxSide("/stop"), &body);
    } catch (const std::exception&) {
    }
}

int RunCommand(const std::string& command) {
    const std::string body = "{\"command\": " + JsonText(command) + "}";
    return static_cast<int>(JsonNumber(Request(LinuxSide("/run"), &body), "status"));
}
#else
void TestServer::Spawn(const char* script, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The server's life hangs on this pipe: when this process ends, however it ends (an abort,
    // a kill), the write end closes and the server exits, so that nothing keeps ctest waiting.
    int life[2];
    // Close-on-exec keeps life[1] out of the server, and out of other programs started meanwhile;
    // a copy there would hold the pipe open after this process ends. The dup2 actions below give
    // the server just the ends it needs, as descriptors 1 and 3.
    if (::pipe2(life, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    lifeline_ = life[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, life[0], 3);
    std::vector<const char*> argv{ZORV_PYTHON, script};
    for (const auto& a : args) argv.push_back(a.c_str());
    // The array must end in a null pointer. The other pointers borrow from args, which outlives
    // the spawn call.
    argv.insert(argv.end(), {"--parent-fd", "3", nullptr});
    const int rc = posix_spawn(&pid_, ZORV_PYTHON, &actions, nullptr,
                               const_cast<char**>(argv.data()), environ);
    // This process must drop its copies of the server's ends: with out[1] open here, a server that
    // died before printing would never cause end of file, and fscanf would block.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(life[0]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the test server");
    }
    FILE* f = ::fdopen(out[0], "r");
    // Blocks until the server prints its line: "PORT 8123" sets port_ to 8123. End of file or
    // other text counts as a failed start.
    if (!f || std::fscanf(f, "PORT %d", &port_) != 1) {
        if (f) std::fclose(f);
        throw std::runtime_error("the test server did not start");
    }
    std::fclose(f);
}

TestServer::~TestServer() {
    // The guard matters, since kill with -1 would signal every process this user may signal.
    // waitpid then reaps the server, so no zombie stays behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (lifeline_ >= 0) ::close(lifeline_);
}

#endif

std::string TestServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::Post(const std::string& path, const std::string& body) const {
    return Request(url(path), &body);
}

// Both parts go in unescaped: path "/a" with rule {"status": 404} posts {"/a": {"status": 404}}.
void TestServer::SetRule(const std::string& path, const std::string& ruleJson) {
    Post("/__rules", "{\"" + path + "\": " + ruleJson + "}");
}

void TestServer::Reset() {
    Post("/__reset", "{}");
}

std::string TestServer::LogJson() const {
    return Request(url("/__log"), nullptr);
}

namespace {
// The JSON string that starts at `pos` (on its opening quote); ASCII escapes only.
std::string JsonString(const std::string& text, std::size_t pos) {
    std::string out;
    for (std::size_t i = pos + 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            if (c == 'u' && i + 4 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16)));
                i += 4;
            } else {
                out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
}  // namespace

std::vector<LoggedRequest> TestServer::Requests() const {
    const std::string log = LogJson();
    std::vector<LoggedRequest> requests;
    std::size_t start = log.find('{');
    while (start != std::string::npos) {
        // Entries hold no braces outside their strings' escapes, so the next "{\"path\"" starts
        // the next entry.
        std::size_t end = log.find("{\"path\"", start + 1);
        // The last entry has no successor, so npos as the length takes the rest of the log.
        const std::string entry = log.substr(start, end == std::string::npos ? end : end - start);
        auto field = [&](const std::string& key) {
            const std::size_t at = entry.find("\"" + key + "\": ");
            // A missing key gives an empty string; otherwise the offset lands on the value's
            // opening quote.
            return at == std::string::npos ? std::string() : JsonString(entry, at + key.size() + 4);
        };
        LoggedRequest r;
        r.path = field("path");
        r.range = field("range");
        r.ifRange = field("if_range");
        r.cacheControl = field("cache_control");
        const std::size_t sent = entry.find("\"sent\": ");
        // This value is a bare number, so it is read directly after the 8 characters of the key;
        // without the key, sent stays 0.
        if (sent != std::string::npos) r.sent = std::stoll(entry.substr(sent + 8));
        requests.push_back(r);
        start = end;
    }
    return requests;
}

std::vector<std::string> TestServer::RequestedPaths() const {
    const std::string log = LogJson();
    std::vector<std::string> paths;
    const std::string key = "\"path\": \"";
    // Takes the text raw up to the next quote, without the unescaping that Requests() does.
    for (std::size_t pos = log.find(key); pos != std::string::npos; pos = log.find(key, pos)) {
        pos += key.size();
        const std::size_t end = log.find('"', pos);
        paths.push_back(log.substr(pos, end - pos));
        pos = end;
    }
    return paths;
}

#ifndef _WIN32
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) throw std::runtime_error("cannot run: " + command);
    // A normal exit gives its own code, so 3 stays 3; an end by signal gives 128 whatever the
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
#endif

void Make7z(const std::filesystem::path& archive, const std::filesystem::path& from,
            const std::vector<std::string>& entries, const std::string& extraOptions) {
    // archive should be absolute, as the command first changes folder. Paths and names stand in
    // single quotes, so they may hold spaces but no single quote; extraOptions is unquoted and can
    // carry several options. 7-Zip's "a" adds to an archive that already exists.
    std::string command = "cd '" + from.string() + "' && 7zz a -bso0 -bsp0 " + extraOptions + " '" +
                          archive.string() + "'";
    for (const auto& e : entries) command += " '" + e + "'";
    if (RunCommand(command) != 0) throw std::runtime_error("7zz failed: " + command);
}
