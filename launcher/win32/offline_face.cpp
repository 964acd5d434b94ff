#include "offline_face.h"

#include <string>

#include "launcher_texts.h"
#include "panel_font.h"
#include "wide_text.h"

namespace {
constexpr COLORREF kPane = RGB(0x04, 0x08, 0x0E);
constexpr COLORREF kBox = RGB(0x08, 0x0E, 0x16);
constexpr COLORREF kFrame = RGB(0x8A, 0x74, 0x44);
constexpr COLORREF kTitle = RGB(0xFF, 0xE6, 0xA0);
constexpr COLORREF kHint = RGB(0xA8, 0x9C, 0x80);
constexpr COLORREF kMark = RGB(0xC0, 0x50, 0x50);

HFONT Font(int pixels, int weight) {
    return CreateFontW(-pixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, VietnameseFace().c_str());
}

// The height `text` takes when broken into lines of `width`.
int TextHeight(HDC dc, const std::wstring& text, int width) {
    RECT measure{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    return measure.bottom;
}
}  // namespace

void DrawOfflineFace(HDC dc, const RECT& rect, bool haveLists) {
    const HBRUSH pane = CreateSolidBrush(kPane);
    FillRect(dc, &rect, pane);
    DeleteObject(pane);

    const std::wstring title = Wide(texts::kOfflineTitle);
    const std::wstring hint = Wide(haveLists ? texts::kOfflineHint : texts::kOfflineHintNoLists);
    const int width = rect.right - rect.left;
    const int textWidth = width * 9 / 10 - 32;
    if (textWidth <= 0) return;
    const HFONT titleFont = Font(14, FW_BOLD);
    const HFONT hintFont = Font(12, FW_NORMAL);
    const HGDIOBJ previousFont = SelectObject(dc, titleFont);
    const int titleHeight = TextHeight(dc, title, textWidth - 16);
    SelectObject(dc, hintFont);
    const int hintHeight = TextHeight(dc, hint, textWidth);

    // The framed box, centred.
    const int boxWidth = textWidth + 32;
    const int boxHeight = titleHeight + 4 + hintHeight + 20;
    RECT box{rect.left + (width - boxWidth) / 2,
             rect.top + (rect.bottom - rect.top - boxHeight) / 2, 0, 0};
    box.right = box.left + boxWidth;
    box.bottom = box.top + boxHeight;
    const HBRUSH fill = CreateSolidBrush(kBox);
    const HPEN frame = CreatePen(PS_SOLID, 1, kFrame);
    const HGDIOBJ previousBrush = SelectObject(dc, fill);
    const HGDIOBJ previousPen = SelectObject(dc, frame);
    RoundRect(dc, box.left, box.top, box.right, box.bottom, 8, 8);

    // The red mark in front of the title.
    const HBRUSH markBrush = CreateSolidBrush(kMark);
    const HPEN markPen = CreatePen(PS_SOLID, 1, kMark);
    SelectObject(dc, markBrush);
    SelectObject(dc, markPen);
    const int markY = box.top + 10 + titleHeight / 2;
    Ellipse(dc, box.left + 12, markY - 5, box.left + 22, markY + 5);

    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, titleFont);
    SetTextColor(dc, kTitle);
    RECT titleRect{box.left + 24, box.top + 10, box.right - 8, box.top + 10 + titleHeight};
    DrawTextW(dc, title.c_str(), -1, &titleRect, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, hintFont);
    SetTextColor(dc, kHint);
    RECT hintRect{box.left + 16, titleRect.bottom + 4, box.right - 16, box.bottom - 10};
    DrawTextW(dc, hint.c_str(), -1, &hintRect, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);

    SelectObject(dc, previousFont);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(titleFont);
    DeleteObject(hintFont);
    DeleteObject(fill);
    DeleteObject(frame);
    DeleteObject(markBrush);
    DeleteObject(markPen);
}
