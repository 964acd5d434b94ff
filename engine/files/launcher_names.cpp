/*
 * Splits a relative path at either slash and folds each component, so that one match claims the
 * whole path. The prefix counts at every depth, the fixed names only in the first real component:
 * "data/game.ver" gives false, "./Game.Ver/x" true.
 */
#include "files/launcher_names.h"

#include <array>
#include <string>

#include "files/name_case.h"

namespace {

// Upper case, as FoldNameCase writes them.
constexpr std::string_view kOwnPrefix = ".ZORV-";
constexpr std::array<std::string_view, 7> kOwnTopNames = {
    "GAME.VER",     "GAME.VER.ZORV-NEW", "LISTS.CACHE", "LISTS.CACHE.ZORV-NEW",
    "LAUNCHER.LOG", "LAUNCHER.LOG.1",    "SVL.EVP",
};

}  // namespace

bool IsLauncherName(std::string_view relative) {
    bool top = true;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        // Skipped before `top` is cleared, so a leading "./" still leaves the next component at
        // the top.
        if (part.empty() || part == ".") continue;
        const std::string folded = FoldNameCase(part);
        if (folded.compare(0, kOwnPrefix.size(), kOwnPrefix) == 0) return true;
        if (top)
            for (const std::string_view own : kOwnTopNames)
                if (folded == own) return true;
        top = false;
    }
    return false;
}
