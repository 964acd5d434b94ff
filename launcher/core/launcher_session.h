// What the launcher's main window does, whatever draws it: it holds the build's settings, the
// player's settings and the update worker, and answers Play, Close and its question, the menu's
// entries and the repair. Each face shows the windows and carries out the answers. No toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "flow/update_worker.h"
#include "launcher_settings.h"
#include "menu_entries.h"
#include "play_controls.h"
#include "player_settings.h"

class LauncherSession {
public:
    // `userAgent` is the application's name, as the list fetches send it too.
    LauncherSession(LauncherSettings settings, PlayerSettings player, std::string userAgent);
    // Stops and waits for a run still going.
    ~LauncherSession();
    LauncherSession(const LauncherSession&) = delete;
    LauncherSession& operator=(const LauncherSession&) = delete;

    const LauncherSettings& Settings() const { return m_settings; }
    const PlayerSettings& Player() const { return m_player; }
    const std::string& UserAgent() const { return m_userAgent; }
    const UpdateWorker& Worker() const { return *m_worker; }
    bool Updating() const { return m_worker->Running(); }

    // The player's settings take effect: the speed limit of every transfer at once (the downloads
    // running too), the runner from the next Play.
    void ApplyPlayerSettings(const PlayerSettings& settings);
    // Saves them and applies them (also when they could not be saved): answers whether they were
    // saved.
    bool SaveAndApply(const PlayerSettings& settings);

    // Play with the server chosen in the shared state: starts a run unless none is chosen (the
    // player is then told status::kNoServer) or one is going. `finished` is called on the worker
    // thread once the run has ended (the face queues it to its own thread).
    enum class PlayOutcome { TellNoServer, Started, AlreadyRunning };
    PlayOutcome Play(UpdateUi& ui, std::function<void(FlowResult)> finished);

    // The repair, offered once the folder has taken the site's delivery data: checks the game
    // files and, when some do not hold, asks `confirm` (on the worker thread) before fetching only
    // what is bad. Play waits meanwhile. Answers whether it started.
    bool RepairAvailable() const;
    bool StartRepair(UpdateUi& ui, std::function<bool(std::uint64_t, std::size_t)> confirm,
                     std::function<void(FlowResult)> finished);
    // The question a repair asks, with its size and file count.
    static std::string RepairQuestion(std::uint64_t downloadBytes, std::size_t files);

    // The menu's state as it stands now.
    MenuState Menu(bool haveLists, bool repairOffered) const;
    void Pause();
    void Resume();
    bool Paused() const { return m_worker->Paused(); }

    // Close: at once, or ask "Hủy bỏ cập nhật?" first.
    play_controls::CloseStep Close() const;
    // The player said Yes: the run is stopped. Answers whether Play may be enabled at once (else
    // it comes back when the run has ended).
    bool CancelConfirmed();
    // A run has ended (on the face's thread): answers whether Play may be enabled.
    bool RunFinished(FlowResult result);
    // Whether the worker's "Play enabled" is taken now (after a cancel, Play waits for the end).
    bool TakePlayEnabled(bool enabled) const;

private:
    UpdateContext RunContext(UpdateUi& ui) const;

    LauncherSettings m_settings;
    PlayerSettings m_player;
    std::string m_userAgent;
    bool m_bCancelPending = false;  // Close's "Yes" was given and the worker has not yet stopped
    // Last member: it stops and waits for a run before the rest goes.
    std::unique_ptr<UpdateWorker> m_worker;
};
