// What a served site tells the caches on the way (a proxy, a content network) about its files,
// against what keeps every player right: content named by its hash (objects and deltas) may be
// kept for as long as a cache likes, while everything that can change at its address (the lists,
// the site record, the archives under dat/) is revalidated on every request.
#pragma once

#include <string>
#include <vector>

// One line per file whose Cache-Control says otherwise, each naming the file, what it says and
// what it should say. `base` is the update server's address (in front of /Launcher/...).
std::vector<std::string> CacheHeaderWarnings(const std::string& base);
