// The launcher's shared state: what the server panel, the main window and the update worker
// meet through. The lists and their quote tables are written once at start-up, before Play can
// be pressed, and only read afterwards; the flags that both threads touch are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "lists/quoted_fields.h"

inline constexpr int kServerQuoteSlots = 80;    // 10 servers of 8 quotes
inline constexpr int kIpQuoteSlots = 60;        // 10 file checks of 6 quotes
inline constexpr int kVersionQuoteSlots = 200;  // 100 versions of 2 quotes

extern std::u16string g_strServerList;  // decoded server list (16-bit units)
extern std::string g_strIpList;         // file-check list (bytes)
extern std::string g_strVersionList;    // version list (bytes)

extern std::array<std::int32_t, kServerQuoteSlots> g_anServerQuotes;
extern std::array<std::int32_t, kIpQuoteSlots> g_anIpQuotes;
extern std::array<std::int32_t, kVersionQuoteSlots> g_anVersionQuotes;
extern int g_nVersionQuotes;

// Checksum text of the local item table; pre-selection turns it to upper case.
extern std::u16string g_strItemChecksum;

extern std::atomic<int> g_nServer;     // chosen server record 1-10, 0 for none
extern std::atomic<bool> g_bUpdating;  // a patch step is downloading or installing
extern std::atomic<int> g_bCancel;     // 1: the user asked to cancel the running download

// A list as the update server sent it, and its signature file's text (empty without keys).
struct ReceivedList {
    std::string body;
    std::string signature;
};
// The three lists as received, in the order svl.evp, ipl.evp, vsl.evp: what the list cache
// keeps, so that kept lists are checked against their signatures again when they are read.
inline constexpr const char* kListNames[3] = {"svl.evp", "ipl.evp", "vsl.evp"};
extern std::array<ReceivedList, 3> g_receivedLists;

// URL of the archive the next patch step fetches (worker thread only once start-up is over).
extern std::string g_strPatchUrl;

// What the server panel's construction does: empty lists, every quote slot 9999, no server,
// not updating, and the patch URL's first value under `updateBaseUrl`.
void ResetLauncherState(const std::string& updateBaseUrl);
