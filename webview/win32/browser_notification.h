// What a browser host tells its parent window: one WM_NOTIFY record per event of the page it
// shows. The record begins with the NMHDR, so a parent treats its address as an LPNMHDR.
#pragma once

#include <windows.h>

#include <string>

#include "browser_event.h"

struct BrowserNotification {
    NMHDR hdr{};          // hwndFrom: the host window; idFrom: its control id; code: a BrowserEvent
    std::wstring strUrl;  // BeforeNavigate2, DocumentComplete, NavigateComplete2
    std::wstring strFrame;            // BeforeNavigate2: the target frame's name
    const BYTE* pPostData = nullptr;  // BeforeNavigate2: the posted bytes, valid while handled
    int nPostDataSize = 0;            // BeforeNavigate2: the number of bytes at pPostData
    std::wstring strHeaders;          // BeforeNavigate2: extra request headers
    int nProgress = 0;                // ProgressChange
    int nProgressMax = 0;             // ProgressChange
    std::wstring strText;             // StatusTextChange: the status text; TitleChange: the title
};

// The event of a record.
inline BrowserEvent EventOf(const NMHDR* header) {
    return static_cast<BrowserEvent>(header->code);
}
