/*
 * Loads the lists and turns the outcome into a ListsLoad the panel can show. Both entry points go
 * through Load, whose atStart flag decides where a failure is told: in stopMessage at start-up, in
 * statusText and statusDetail on a reload. Only a NetworkError at start-up falls back on the kept
 * lists. Fresh and kept lists both end in ShowServers, which fills in the buttons and the
 * pre-selection.
 */
#include "server_lists_load.h"

#include <optional>

#include "base/errors.h"
#include "base/utf8_text.h"
#include "flow/status_texts.h"
#include "launcher_texts.h"
#include "lists/launcher_state.h"
#include "lists/list_cache.h"
#include "lists/list_fetch.h"
#include "lists/mirror_lists.h"
#include "lists/quoted_fields.h"
#include "lists/server_preselect.h"
#include "run_log.h"

namespace {
constexpr const char* kInternalError = "Internal application error.";

void KeepLists(const LauncherSettings& settings) {
    RunLog::Write("đã tải danh sách: " + std::to_string(g_strServerList.size()) +
                  " ký tự máy chủ, " + std::to_string(g_strIpList.size()) + " byte kiểm tra, " +
                  std::to_string(g_strVersionList.size()) + " byte phiên bản");
    // The fetched lists are already in the shared state, so a failed save is only logged and this
    // run goes on with them.
    try {
        SaveListCache(settings.gameDir, ListsInState());
    } catch (const std::exception& e) {
        RunLog::Write(std::string("không lưu được danh sách: ") + e.what());
    }
}

// The servers of the list in the shared state: the buttons to show and the pre-selection.
void ShowServers(ListsLoad& load, const std::u16string& names, int serverQuotes) {
    load.haveLists = true;
    load.preselected = PreselectServers(serverQuotes);
    for (int k = 0; k < 10; ++k) {
        std::u16string name;
        // Record k's name is looked up at quote index 8 * k, so k = 2 reads from 16. A record
        // without a name is skipped but the others keep their k, so the indexes in load.servers
        // can have gaps.
        if (!GetQuotedField(names, g_anServerQuotes, 8 * k, name)) continue;
        load.servers.push_back({k, ToUtf8(name)});
    }
}

// The server cannot be reached at start-up: says so, and takes the kept lists when there are
// some.
void UseKeptLists(const LauncherSettings& settings, const std::string& error, ListsLoad& load) {
    const std::string detail = error.empty() ? kInternalError : error;
    RunLog::Write("không kết nối được máy chủ cập nhật: " + detail);
    const std::optional<CachedLists> kept = LoadListCache(settings.gameDir, settings.publisherKeys);
    load.stopMessage = texts::kListsUnreachable;
    if (kept) load.stopMessage += std::string("\n") + texts::kSavedListsUsed;
    load.stopMessage += std::string("\n\n") + texts::kTechnicalDetail + detail;
    if (!kept) return;
    // The kept lists go into the shared state first, because ShowServers then reads the names from
    // g_strServerList. The load ends with both haveLists and stopMessage set, so a caller must not
    // take a stop message to mean there are no servers.
    const int serverQuotes = UseCachedLists(*kept);
    ShowServers(load, g_strServerList, serverQuotes);
    load.statusText = texts::kUsingSavedLists;
    RunLog::Write("dùng danh sách đã lưu");
}

ListsLoad Load(const LauncherSettings& settings, const std::string& userAgent, bool atStart) {
    ListsLoad load;
    std::u16string names;
    int serverQuotes = 0;
    try {
        // The update server stands first, the mirrors after it in the order of the settings.
        std::vector<std::string> bases{settings.updateBaseUrl};
        bases.insert(bases.end(), settings.updateMirrors.begin(), settings.updateMirrors.end());
        // The waits between tries scale as the downloads' do (tests make them short).
        ListFetchOptions options;
        options.timeScale = settings.retry.timeScale;
        names = LoadListsFromMirrors(bases, settings.gameDir, userAgent, serverQuotes, options,
                                     nullptr, settings.publisherKeys);
        KeepLists(settings);
    } catch (const NetworkError& e) {
        // This handler stands before the general one so that an unreachable server is told apart
        // from lists that came but were refused or failed otherwise; those do not bring in the
        // kept lists.
        if (atStart) {
            UseKeptLists(settings, e.what(), load);
        } else {
            RunLog::Write(std::string("vẫn không kết nối được máy chủ cập nhật: ") + e.what());
            load.statusText = status::kServerUnreachable;
            load.statusDetail = e.what();
        }
        return load;
    } catch (const std::exception& e) {
        // An exception with an empty text would leave stopMessage empty, which the panel reads as
        // no failure.
        const std::string text = *e.what() ? e.what() : kInternalError;
        RunLog::Write("không tải được danh sách: " + text);
        if (atStart) {
            load.stopMessage = text;
        } else {
            load.statusText = texts::kListsNotLoaded;
            load.statusDetail = text;
        }
        return load;
    }
    ShowServers(load, names, serverQuotes);
    return load;
}
}  // namespace

ListsLoad LoadServerLists(const LauncherSettings& settings, const std::string& userAgent) {
    return Load(settings, userAgent, true);
}

ListsLoad ReloadServerLists(const LauncherSettings& settings, const std::string& userAgent) {
    RunLog::Write("tải lại danh sách máy chủ");
    // Both steps come before Load, which counts on a fresh state and a computed checksum; at
    // start-up the caller of LoadServerLists does them.
    ResetLauncherState(settings.updateBaseUrl);
    ComputeItemChecksum(settings.gameDir);
    ListsLoad load = Load(settings, userAgent, false);
    // Set only on success, so that the failure text Load has put there is kept.
    if (load.haveLists) load.statusText = texts::kListsReloaded;
    return load;
}
