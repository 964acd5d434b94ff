// The three lists of the update server ("/Launcher/svl.evp", "/Launcher/ipl.evp",
// "/Launcher/vsl.evp"): fetching, decoding, indexing their quotes and taking fields out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "launcher_state.h"

inline constexpr const char* kServerListPath = "/Launcher/svl.evp";
inline constexpr const char* kIpListPath = "/Launcher/ipl.evp";
inline constexpr const char* kVersionListPath = "/Launcher/vsl.evp";
inline constexpr const char* kItemTablePath = "./local/common/table/item_1.csv";

// GET of `url` that bypasses every cache; the body whatever the HTTP status. Throws NetworkError
// with curl's message when the URL cannot be opened or read.
std::string FetchList(const std::string& url, const std::string& userAgent);

// UTF-8 bytes as the launcher reads its server list: CR LF becomes LF, a byte 0x1A ends the
// text, a byte-order mark stays as U+FEFF, and a decoding failure ends the text there.
std::u16string DecodeUtf8Text(const std::string& bytes);

// A whole local file through DecodeUtf8Text; empty when the file cannot be opened.
std::u16string ReadUtf8TextFile(const std::filesystem::path& path);

// Fetches the server list, passes it through "svl.evp" in `dir` (deleted afterwards), stores it
// in g_strServerList and answers it. Throws NetworkError, or FileError for "svl.evp".
std::u16string LoadServerList(const std::string& baseUrl, const std::filesystem::path& dir,
                              const std::string& userAgent);

// Fetches a byte list and stores it, cut at its first NUL byte, in `target`.
void LoadByteList(const std::string& url, std::string& target, const std::string& userAgent);

// Records the position of every double quote of `text` in `table`, in order; quotes beyond the
// table's end are dropped. Answers the number of positions stored.
int IndexQuotes(const std::u16string& text, std::span<std::int32_t> table);
int IndexQuotes(const std::string& text, std::span<std::int32_t> table);

// The text between the quotes at table entries i and i + 1 (to the end of the text when the
// closing quote is missing). Answers false, with an empty field, when entry i holds no quote
// (9999, or a position past the text): the record is absent.
bool GetQuotedField(const std::u16string& text, std::span<const std::int32_t> table, int i,
                    std::u16string& field);
bool GetQuotedField(const std::string& text, std::span<const std::int32_t> table, int i,
                    std::string& field);

// Sets g_strItemChecksum to the lower-case checksum text of the item table in `gameDir`, or
// leaves it empty when the file cannot be read.
void ComputeItemChecksum(const std::filesystem::path& gameDir);

// Pre-selection: among the first quoteCount / 8 complete server records, those whose item
// checksum equals the upper-cased g_strItemChecksum. g_nServer becomes the last of them (it keeps
// its value when none matches). Answers the matching record numbers (1-10) in order.
std::vector<int> PreselectServers(int quoteCount);

// Fetches and indexes the three lists in the server panel's order. Throws as the loaders do;
// what was stored before a failure stays and nothing is indexed then. Answers the server list.
std::u16string LoadAndIndexLists(const std::string& baseUrl, const std::filesystem::path& gameDir,
                                 const std::string& userAgent, int& serverQuoteCount);

// Byte text widened one byte to one 16-bit unit, and back (keeping the low 8 bits).
std::u16string WidenBytes(const std::string& bytes);
std::string NarrowLow8(const std::u16string& text);

// UTF-16 to UTF-8 for showing or passing on server-list text.
std::string ToUtf8(const std::u16string& text);
