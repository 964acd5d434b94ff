// What the update worker's thread posts to the main window, and how a posted message carries
// its text: the message owns what it points to, and whoever takes it frees it; a message that
// cannot be posted (the window gone) frees it at once.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

enum WindowMessage : UINT {
    kMsgStatus = WM_APP + 1,  // lParam: StatusChange*
    kMsgProgressRange,        // wParam: the upper end (the lower is 0)
    kMsgProgressPos,          // wParam: the position
    kMsgPlayEnabled,          // wParam: 1 enabled, 0 disabled
    kMsgCloseCaption,         // lParam: std::wstring*
    kMsgShowMessage,          // lParam: std::string* (UTF-8)
    kMsgClientStarted,        // the client runs: the launcher ends
    kMsgRunFinished,          // wParam: the FlowResult of the run that ended
    kMsgTask,                 // lParam: std::function<void()>*, run on the window's thread
    kMsgShown,                // the window has been shown for the first time (posted to itself)
};

struct StatusChange {
    std::wstring text;
    std::wstring detail;  // the technical text behind a failure (shown in the tooltip)
};

template <typename T>
bool PostOwned(HWND window, UINT message, std::unique_ptr<T> payload, WPARAM wParam = 0) {
    if (!window || !PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(payload.get())))
        return false;
    payload.release();  // the receiver frees it
    return true;
}

template <typename T>
std::unique_ptr<T> TakeOwned(LPARAM lParam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}
