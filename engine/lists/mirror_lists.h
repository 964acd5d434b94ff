// The three lists from the first update server (the base address, then its mirrors) that
// answers all of them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lists/list_fetch.h"
#include "signature/public_key.h"

// LoadAndIndexLists on each base in turn until one answers; throws the last base's
// NetworkError (or a FileError at once). `usedBase`, when given, receives the base that answered.
std::u16string LoadListsFromMirrors(const std::vector<std::string>& bases,
                                    const std::filesystem::path& gameDir,
                                    const std::string& userAgent, int& serverQuoteCount,
                                    const ListFetchOptions& options = {},
                                    std::string* usedBase = nullptr,
                                    const PublisherKeys& keys = {});
