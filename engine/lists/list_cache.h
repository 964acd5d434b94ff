// The last lists that loaded, kept in the game folder ("lists.cache", beside game.ver), so that a
// start without the update server can still offer the servers: a player whose game is up to date
// can choose one and play. The file is written whole beside itself and renamed into place, and is
// taken only when all of it reads back intact.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr const char* kListCacheName = "lists.cache";

struct CachedLists {
    std::u16string serverList;  // decoded, as g_strServerList holds it
    std::string ipList;         // bytes, as g_strIpList holds it
    std::string versionList;    // bytes, as g_strVersionList holds it
};

// The three lists of the shared state.
CachedLists ListsInState();

// Writes `lists` to the game folder. Throws FileError naming the file when it cannot.
void SaveListCache(const std::filesystem::path& gameDir, const CachedLists& lists);

// The kept lists; nothing when there are none or the file is damaged, cut short, too big or not
// a regular file.
std::optional<CachedLists> LoadListCache(const std::filesystem::path& gameDir);

// Puts kept lists into the shared state and indexes them as a fresh load would; answers the
// number of quotes of the server list.
int UseCachedLists(const CachedLists& lists);
