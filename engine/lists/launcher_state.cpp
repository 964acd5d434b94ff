/*
 * Defines the variables the launcher's parts share and gives them their starting values;
 * ResetLauncherState has to run before the quote tables are read, because static initialisation
 * leaves zeros in them, not kNoQuote.
 */
#include "lists/launcher_state.h"

std::u16string g_strServerList;
std::string g_strIpList;
std::string g_strVersionList;

std::array<std::int32_t, kServerQuoteSlots> g_anServerQuotes{};
std::array<std::int32_t, kIpQuoteSlots> g_anIpQuotes{};
std::array<std::int32_t, kVersionQuoteSlots> g_anVersionQuotes{};
int g_nVersionQuotes = 0;

std::u16string g_strItemChecksum;

std::atomic<int> g_nServer{0};
std::atomic<bool> g_bUpdating{false};
std::atomic<int> g_bCancel{0};

std::array<ReceivedList, 3> g_receivedLists;

std::string g_strPatchUrl;

void ResetLauncherState(const std::string& updateBaseUrl) {
    g_strServerList.clear();
    g_strIpList.clear();
    g_strVersionList.clear();
    g_receivedLists = {};
    g_anServerQuotes.fill(kNoQuote);
    g_anIpQuotes.fill(kNoQuote);
    g_anVersionQuotes.fill(kNoQuote);
    g_nVersionQuotes = 0;
    // The path brings its own leading slash, so a base ending in one would give two.
    g_strPatchUrl = updateBaseUrl + "/Launcher/dat/zelmara.7z";
    g_bUpdating = false;
    g_nServer = 0;
    g_strItemChecksum.clear();
}
