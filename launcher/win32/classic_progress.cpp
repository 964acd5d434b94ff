/*
 * Paints a progress control as a plain track and bar, while the control itself still keeps the
 * range and position. DrawInOwnColours attaches a heap-made Colours record to the window through
 * ProgressProc; the colour messages change that record, the paint messages read it, and the
 * window's end frees it.
 */
#include "classic_progress.h"

#include <commctrl.h>

namespace {
struct Colours {
    COLORREF track = GetSysColor(COLOR_3DFACE);
    COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
};

void Paint(HWND progress, HDC dc, const Colours& colours) {
    RECT client{};
    GetClientRect(progress, &client);
    const HBRUSH track = CreateSolidBrush(colours.track);
    FillRect(dc, &client, track);
    DeleteObject(track);
    PBRANGE range{};
    SendMessageW(progress, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    // Worked out in 64 bits, since the distance between two int limits can exceed an int.
    const long long span = static_cast<long long>(range.iHigh) - range.iLow;
    const long long done =
        static_cast<long long>(SendMessageW(progress, PBM_GETPOS, 0, 0)) - range.iLow;
    // An empty range or a position at the lower limit leaves the bare track; this also keeps the
    // division below from dividing by zero.
    if (span <= 0 || done <= 0) return;
    RECT filled = client;
    // A control 200 pixels wide with range 0 to 50 and position 20 gets a bar of 200 * 20 / 50 =
    // 80 pixels.
    filled.right = client.left + static_cast<LONG>((client.right - client.left) *
                                                   (done < span ? done : span) / span);
    const HBRUSH bar = CreateSolidBrush(colours.bar);
    FillRect(dc, &filled, bar);
    DeleteObject(bar);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    auto* colours = reinterpret_cast<Colours*>(data);
    switch (message) {
        case PBM_SETBKCOLOR:
        case PBM_SETBARCOLOR: {
            COLORREF& slot = message == PBM_SETBKCOLOR ? colours->track : colours->bar;
            const COLORREF previous = slot;
            slot = static_cast<COLORREF>(lParam) == CLR_DEFAULT
                       ? GetSysColor(message == PBM_SETBKCOLOR ? COLOR_3DFACE : COLOR_HIGHLIGHT)
                       : static_cast<COLORREF>(lParam);
            InvalidateRect(window, nullptr, FALSE);
            return previous;
        }
        // Paint fills the whole client area, so erasing first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        // WM_PRINTCLIENT brings its own device context in wParam; only WM_PAINT needs the
        // BeginPaint and EndPaint pair, which marks the window as painted.
        case WM_PRINTCLIENT: {
            PAINTSTRUCT paint{};
            const HDC dc =
                message == WM_PAINT ? BeginPaint(window, &paint) : reinterpret_cast<HDC>(wParam);
            Paint(window, dc, *colours);
            if (message == WM_PAINT) EndPaint(window, &paint);
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, ProgressProc, id);
            delete colours;
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
}  // namespace

// The record belongs to the subclass once that is installed, and is deleted here if installing
// fails.
void DrawInOwnColours(HWND progress) {
    if (!progress) return;
    auto* colours = new Colours;
    if (!SetWindowSubclass(progress, ProgressProc, 1, reinterpret_cast<DWORD_PTR>(colours)))
        delete colours;
    InvalidateRect(progress, nullptr, FALSE);
}
