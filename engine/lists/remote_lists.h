// The three lists of the update server ("/Launcher/svl.evp", "/Launcher/ipl.evp",
// "/Launcher/vsl.evp"): fetched, stored in the shared state and indexed.
#pragma once

#include <filesystem>
#include <string>

#include "base/utf8_text.h"
#include "lists/launcher_state.h"
#include "lists/list_fetch.h"
#include "lists/quoted_fields.h"
#include "lists/server_preselect.h"
#include "signature/public_key.h"

inline constexpr const char* kServerListPath = "/Launcher/svl.evp";
inline constexpr const char* kIpListPath = "/Launcher/ipl.evp";
inline constexpr const char* kVersionListPath = "/Launcher/vsl.evp";
inline constexpr const char* kItemTablePath = "./local/common/table/item_1.csv";

// Fetches the server list, passes it through "svl.evp" in `dir` (deleted afterwards), stores it
// in g_strServerList and answers it. Throws NetworkError, or FileError for "svl.evp". With
// publisher keys, the list is used only when its signature ("svl.evp.sig") holds: otherwise
// SignatureError (a NetworkError) and nothing is written or stored.
std::u16string LoadServerList(const std::string& baseUrl, const std::filesystem::path& dir,
                              const std::string& userAgent, const ListFetchOptions& options = {},
                              const PublisherKeys& keys = {});

// Fetches a byte list and stores it, cut at its first NUL byte, in `target`; with publisher
// keys, only when its signature ("<url>.sig") holds.
void LoadByteList(const std::string& url, std::string& target, const std::string& userAgent,
                  const ListFetchOptions& options = {}, const PublisherKeys& keys = {});

// Fetches and indexes the three lists in the server panel's order. Throws as the loaders do;
// what was stored before a failure stays and nothing is indexed then. Answers the server list.
std::u16string LoadAndIndexLists(const std::string& baseUrl, const std::filesystem::path& gameDir,
                                 const std::string& userAgent, int& serverQuoteCount,
                                 const ListFetchOptions& options = {},
                                 const PublisherKeys& keys = {});
