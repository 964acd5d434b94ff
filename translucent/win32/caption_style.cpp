/*
 * Draws a caption in two stages, because GDI text output does not maintain the alpha channel that
 * the canvas needs. Draw lets GDI render the text into a temporary bitmap the size of the box,
 * then reads that bitmap as a coverage map and blends the text colour through BlendPixel.
 */
#include "caption_style.h"

#include <algorithm>
#include <cmath>

void CaptionStyle::SetFont(const std::wstring& family, double points, int weight) {
    m_family = family;
    m_points = points;
    m_weight = weight;
}

void CaptionStyle::Draw(Canvas& canvas, const RECT& box, const std::wstring& text) const {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (text.empty() || width <= 0 || height <= 0) return;

    // The text is drawn white on black into a scratch bitmap; its brightness is the coverage
    // with which the text colour goes over the picture.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, the same order as the canvas.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP scratch = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!scratch) {
        DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, scratch);
    HFONT font =
        CreateFontW(-static_cast<int>(std::lround(m_points * 96.0 / 72.0)), 0, 0, 0, m_weight,
                    FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, m_family.c_str());
    HGDIOBJ oldFont = SelectObject(dc, font);
    // In the default opaque mode GDI would fill the text's background with white, which would
    // count as full coverage.
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    RECT local{0, 0, width, height};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &local,
              m_format | DT_SINGLELINE | DT_NOPREFIX);
    // GDI may batch its drawing; the bits must not be read before the batch is carried out.
    GdiFlush();

    const auto* coverage = static_cast<const std::uint32_t*>(bits);
    const std::uint32_t r = GetRValue(m_color), g = GetGValue(m_color), b = GetBValue(m_color);
    for (int y = 0; y < height; ++y) {
        const int ty = box.top + y;
        if (ty < 0 || ty >= canvas.height) continue;
        for (int x = 0; x < width; ++x) {
            const int tx = box.left + x;
            if (tx < 0 || tx >= canvas.width) continue;
            const std::uint32_t c = coverage[static_cast<std::size_t>(y) * width + x];
            const std::uint32_t a = std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
            if (a == 0) continue;
            // The colour is premultiplied by the coverage: a channel of 200 at coverage 128
            // becomes (200 * 128 + 127) / 255 = 100.
            BlendPixel(canvas, tx, ty,
                       (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) |
                           ((b * a + 127) / 255));
        }
    }

    // The old objects go back first, since GDI does not properly delete a font or bitmap still
    // selected into a DC.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(scratch);
    DeleteDC(dc);
}
