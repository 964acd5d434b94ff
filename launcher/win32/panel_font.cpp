#include "panel_font.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {
// A face has the letters when none of these comes out as a missing glyph.
constexpr wchar_t kProbe[] = L"ồữặĐơư";

bool HasLetters(HDC dc, const wchar_t* face) {
    const HFONT font =
        CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    if (!font) return false;
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    WORD glyphs[std::size(kProbe) - 1];
    const bool found =
        lstrcmpiW(chosen, face) == 0 &&
        GetGlyphIndicesW(dc, kProbe, static_cast<int>(std::size(kProbe) - 1), glyphs,
                         GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
        std::find(std::begin(glyphs), std::end(glyphs), WORD{0xFFFF}) == std::end(glyphs);
    SelectObject(dc, previous);
    DeleteObject(font);
    return found;
}
}  // namespace

std::wstring VietnameseFace() {
    static const std::wstring face = [] {
        const HDC dc = CreateCompatibleDC(nullptr);
        std::wstring chosen = L"Tahoma";
        for (const wchar_t* candidate :
             {L"Tahoma", L"Segoe UI", L"Arial", L"Microsoft Sans Serif", L"DejaVu Sans"}) {
            if (HasLetters(dc, candidate)) {
                chosen = candidate;
                break;
            }
        }
        DeleteDC(dc);
        return chosen;
    }();
    return face;
}

HFONT ApplyVietnameseFont(HWND dialog, bool smooth) {
    LOGFONTW look{};
    if (const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)))
        GetObjectW(dialogFont, sizeof look, &look);
    look.lfQuality = smooth ? DEFAULT_QUALITY : NONANTIALIASED_QUALITY;
    look.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(look.lfFaceName, VietnameseFace().c_str(), LF_FACESIZE - 1);
    const HFONT font = CreateFontIndirectW(&look);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return font;
}
