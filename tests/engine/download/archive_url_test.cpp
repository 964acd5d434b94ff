#include "download/archive_url.h"

#include <gtest/gtest.h>

#include "download/url_redaction.h"

// A slash stays as it is so that names can point into subfolders, while a percent sign is itself
// escaped, so decoding a%2541.7z once gives back a%41.7z.
TEST(ArchiveUrl, EscapesWhatCannotStandInAPath) {
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"patch1.7z", "patch1.7z"},
        {"a b.7z", "a%20b.7z"},
        {"a#b?c.7z", "a%23b%3Fc.7z"},
        {"a%41.7z", "a%2541.7z"},  // taken as written, never as an escape
        {"sub/p.7z", "sub/p.7z"},
        {"R\xe1\xbb\x93ng.7z", "R%E1%BB%93ng.7z"},  // UTF-8 bytes one by one
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"tab\there\x7f", "tab%09here%7F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeUrlPath(c.name), c.escaped) << c.name;
        EXPECT_EQ(PatchUrl("http://h", c.name), std::string("http://h/Launcher/dat/") + c.escaped);
    }
}

// An empty result means no usable file name. Separators have to be looked for after decoding:
// a%2F..%2Fb has one component as written but decodes to a/../b.
TEST(ArchiveUrl, LocalNameIsTheLastComponentUnescaped) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/Launcher/dat/a%20b.7z", "a b.7z"},
        {"http://h/Launcher/dat/sub/p.7z", "p.7z"},
        {"http://h/Launcher/dat/p.7z?x=1", "p.7z"},
        {"http://h/Launcher/dat/p.7z#frag", "p.7z"},
        {"http://h/Launcher/dat/R%E1%BB%93ng.7z", "R\xe1\xbb\x93ng.7z"},
        {"http://h/Launcher/dat/a%2", "a%2"},  // a broken escape stays as it is
        {"http://h/Launcher/dat/..", ""},
        {"http://h/Launcher/dat/a%2F..%2Fb", ""},
        {"http://h/Launcher/dat/a%00b", ""},
        {"http://h/Launcher/dat/", ""},
        {"http://h", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalArchiveName(c.url), c.name) << c.url;
    // What is fetched is saved under the name the list gave, whatever it holds.
    for (const char* name : {"a b.7z", "a%41.7z", "x#y.7z", "R\xe1\xbb\x93ng.7z"})
        EXPECT_EQ(LocalArchiveName(PatchUrl("http://h", std::string("sub/") + name)), name);
}

// A list's archive name that would become anything but one file in the download folder, on any
// system, gives no local name: the patch step refuses it before any request.
TEST(ArchiveUrl, HostileListNamesGiveNoLocalName) {
    for (const char* name :
         {"..\\..\\victim.txt", "sub\\..\\..\\x.7z", "C:\\Users\\Public\\planted.dll",
          "Z:planted.dll", "\\\\?\\C:\\x.7z", "\\\\srv\\share\\x.7z", "x.7z:evil", "CON", "aux.7z",
          "x.7z.", "x.7z ", "PATCH~1.7Z", "_ZOR~UGP", ".zorv-lock", "game.ver", "LAUNCHER.LOG",
          "..", "."}) {
        EXPECT_EQ(LocalArchiveName(PatchUrl("http://h", name)), "") << name;
        EXPECT_EQ(LocalArchiveName(PatchUrl("http://h", std::string("sub/") + name)), "") << name;
    }
}

// User info ends at the last @ before the path, so u:p@@h leaves h. Without a scheme in front the
// text is unchanged.
TEST(UrlRedaction, CredentialsLeaveEveryAddress) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"http://user:pw@h:8717/Launcher/svl.evp", "http://h:8717/Launcher/svl.evp"},
        {"tải https://a:b@c.d thất bại: 404", "tải https://c.d thất bại: 404"},
        {"two: http://u:p@a/ and ftp://v@b", "two: http://a/ and ftp://b"},
        {"http://:p@h", "http://h"},
        {"http://u:p@@h/x", "http://h/x"},
        {"\"http://u:p@h\"", "\"http://h\""},
        {"http://h/path@x?q=a@b", "http://h/path@x?q=a@b"},  // not in the authority
        {"user:pw@h, no address", "user:pw@h, no address"},
        {"://u@h", "://u@h"},
        {"http://", "http://"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StripUrlCredentials(c.text), c.shown) << c.text;
}
