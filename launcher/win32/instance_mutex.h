// One launcher per game folder on Windows: a named mutex of the folder's name, and beside it a
// small shared record of the first launcher's window, so that a second start can bring that
// window to the front and end. Names are per session (Local\).
#pragma once

#include <windows.h>

#include <filesystem>

class InstanceMutex {
public:
    explicit InstanceMutex(const std::filesystem::path& gameDir);
    ~InstanceMutex();
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    // No other launcher holds the folder's mutex (or it could not be made: then none is assumed).
    bool First() const { return m_bFirst; }
    // The first launcher's window, for a second start to find.
    void Publish(HWND window);
    // A second start: asks the first launcher's window to come to the front, waiting up to
    // `waitMs` for it to exist. Answers whether it was asked.
    bool RaiseFirst(DWORD waitMs) const;

    // The message a first launcher's window gets when it is to come to the front.
    static UINT RaiseMessage();

private:
    HANDLE m_hMutex = nullptr;
    HANDLE m_hRecord = nullptr;
    HWND* m_pWindow = nullptr;  // the shared record: the first launcher's main window
    bool m_bFirst = true;
};
