// A manifest's paths by the rules of archive entries: none of the launcher's own names, no short
// names, no two that fold together, whichever way the manifest reaches the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/manifest.h"

namespace {

// A manifest of empty files at `paths`.
std::string ManifestOf(const std::vector<std::string>& paths) {
    std::string text = "zorv-manifest-1\nversion 2\npiece-size 4096\n";
    for (const std::string& path : paths)
        text += "f 644 0 " + std::string(64, '0') + " " + path + "\n";
    return text;
}

}  // namespace

TEST(ManifestNames, TheLaunchersOwnAndFoldedNamesAreRefused) {
    const struct {
        std::vector<std::string> paths;
        bool parsed;
    } cases[] = {
        {{"data/a.txt", "readme.txt"}, true},
        {{"data/game.ver", "data/launcher.log"}, true},
        {{".zorv-site-serial"}, false},
        {{".zorv-manifest"}, false},
        {{".zorv-lock"}, false},
        {{".zorv-staging-keep/x"}, false},
        {{".ZORV-DOWNLOADS/x.txt"}, false},
        {{"game.ver"}, false},
        {{"GAME.VER"}, false},
        {{"launcher.log"}, false},
        {{"launcher.log.1"}, false},
        {{"lists.cache"}, false},
        {{"data/.zorv-new-Ab12Cd"}, false},
        {{"_ZOR~UGP/y.txt"}, false},
        {{"data/PROGRA~1"}, false},
        {{"ґ.txt", "Ґ.txt"}, false},
        {{"ά/a", "Ά/b"}, false},
        {{"ａ", "Ａ"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.back());
        Manifest manifest;
        std::string why;
        EXPECT_EQ(ParseManifest(ManifestOf(c.paths), manifest, why), c.parsed) << why;
        if (!c.parsed) EXPECT_FALSE(why.empty());
    }
}
