#pragma once

#include <cstddef>
#include <string>

#include "bitmap_image.h"

// Pictures decoded by the Windows Imaging Component into premultiplied BGRA at their own size.
// The calling thread must be in a COM apartment (CoInitializeEx); the decoder's factory is made
// once per thread. Bytes or files that do not decode give an empty picture.
BitmapImage DecodePicture(const void* bytes, std::size_t size);
BitmapImage DecodePictureFile(const std::wstring& path);
