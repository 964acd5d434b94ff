#pragma once

#include <windows.h>

#include <cstdint>

#include "bitmap_image.h"

// The picture a render pass composes: premultiplied BGRA, rows from the top, in the memory of the
// pass's DIB section. Everything is drawn over what is there (source over).
struct Canvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Draws image scaled to dest (nearest pixel; unscaled when dest has the image's size).
void DrawImage(Canvas& canvas, const BitmapImage& image, const RECT& dest);
// Draws the top-left width x height pixels of image at (x, y), at their own size: cropped to the
// image, never scaled.
void DrawImagePart(Canvas& canvas, const BitmapImage& image, int x, int y, int width, int height);
// Draws premultiplied pixel over the canvas pixel at (x, y), which must lie inside.
void BlendPixel(Canvas& canvas, int x, int y, std::uint32_t pixel);
