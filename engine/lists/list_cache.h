// The last lists that loaded, kept in the game folder ("lists.cache", beside game.ver), so that a
// start without the update server can still offer the servers: a player whose game is up to date
// can choose one and play. The file is written whole beside itself and renamed into place, and is
// taken only when all of it reads back intact. The lists are kept as the server sent them, with
// their signature files: with publisher keys, kept lists are taken only when their signatures
// hold again, as fresh lists would.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "lists/launcher_state.h"
#include "signature/public_key.h"

inline constexpr const char* kListCacheName = "lists.cache";

struct CachedLists {
    std::u16string serverList;  // decoded, as g_strServerList holds it
    std::string ipList;         // bytes, as g_strIpList holds it
    std::string versionList;    // bytes, as g_strVersionList holds it
    // The lists as received and their signatures (g_receivedLists). Kept lists without them
    // are taken only when no keys are given.
    std::array<ReceivedList, 3> received;
};

// The three lists of the shared state.
CachedLists ListsInState();

// Writes `lists` to the game folder. Throws FileError naming the file when it cannot.
void SaveListCache(const std::filesystem::path& gameDir, const CachedLists& lists);

// The kept lists; nothing when there are none or the file is damaged, cut short, too big or not
// a regular file. With `keys`, nothing either unless every kept list is what its kept body says
// and that body's signature holds under one of the keys.
std::optional<CachedLists> LoadListCache(const std::filesystem::path& gameDir,
                                         const PublisherKeys& keys = {});

// Puts kept lists into the shared state and indexes them as a fresh load would; answers the
// number of quotes of the server list.
int UseCachedLists(const CachedLists& lists);
