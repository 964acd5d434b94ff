/*
 * Tries the update servers one after another until one gives all three lists. Each try starts
 * again from the first list, so a success never mixes lists of two servers.
 */
#include "lists/mirror_lists.h"

#include "base/errors.h"
#include "lists/remote_lists.h"

std::u16string LoadListsFromMirrors(const std::vector<std::string>& bases,
                                    const std::filesystem::path& gameDir,
                                    const std::string& userAgent, int& serverQuoteCount,
                                    const ListFetchOptions& options, std::string* usedBase,
                                    const PublisherKeys& keys) {
    std::string lastError = "no update server address";
    for (const std::string& base : bases) {
        try {
            std::u16string names =
                LoadAndIndexLists(base, gameDir, userAgent, serverQuoteCount, options, keys);
            if (usedBase) *usedBase = base;
            return names;
        } catch (const NetworkError& e) {
            // SignatureError is a NetworkError too, so a list whose signature does not hold also
            // moves on to the next base.
            lastError = e.what();
        }
    }
    throw NetworkError(lastError);
}
