// Addresses of the archives on an update server, and the local names they are saved under.
#pragma once

#include <string>

// `path` with every byte that cannot stand in a URL path escaped as %XX: controls, space,
// non-ASCII bytes, '%' itself and the delimiters '"', '#', '<', '>', '?', '\\', '^', '`', '{',
// '|', '}'. Slashes stay, so "sub/a b" is "sub/a%20b".
std::string EscapeUrlPath(const std::string& path);

// The URL of archive `name` under `baseUrl`: "<base>/Launcher/dat/<name>", with the characters
// that cannot stand in a URL path escaped, '%' included: the name is taken as it is written.
std::string PatchUrl(const std::string& baseUrl, const std::string& name);

// The archive's local name: the last component of the URL's path, unescaped, so that the name
// saved is the name fetched (LocalArchiveName(PatchUrl(b, "x/n")) is "n"). Empty when that is no
// plain file name by the rules of archive entries (PlainFileName), on every system: a separator
// of either kind ("..\x.7z"), a drive ("C:x"), ".", "..", a NUL, a name Windows cannot hold or
// gives to another file, or one of the launcher's own names.
std::string LocalArchiveName(const std::string& url);
