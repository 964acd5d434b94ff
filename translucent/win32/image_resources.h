#pragma once

#include <windows.h>

#include <string>

#include "bitmap_image.h"

// The toolkit's pictures live in the executable as resources of a named type ("PNG"), found by
// id, and are decoded by WIC (wic_decoder.h: the thread must be in a COM apartment).

// The picture stored under (type, id) in module (null: the executable), decoded to premultiplied
// BGRA at its own size. A missing or undecodable resource gives an empty picture. Each call
// decodes anew, so two loads are two independent pictures. For the bitmap type (RT_BITMAP) the
// bitmap is loaded by LoadBitmap from the module as given (null: the system's own bitmaps).
BitmapImage LoadImageFromResource(UINT id, LPCWSTR type, HMODULE module = nullptr);

// The same for a picture in a file.
BitmapImage LoadImageFromFile(const std::wstring& path);

// Whether the file can be opened for reading.
bool FileExists(const std::wstring& path);

// The region of the picture without every pixel whose alpha is at or below the threshold; the
// caller owns it. Null for an empty picture.
HRGN CreateRegionFromBitmap(const BitmapImage& image, BYTE threshold);
// The region of the resource picture's visible pixels (threshold 0); null without a picture.
HRGN CreateRegionFromResource(UINT id, LPCWSTR type, HMODULE module = nullptr);
// The region of the picture file's visible pixels (threshold 0); null when it cannot be read.
HRGN CreateRegionFromFile(const std::wstring& path);

// Copies the bytes of resource (type, id) into the file, creating or truncating it. False when
// the resource is missing or empty, or when not every byte could be written.
bool WriteResourceToFile(LPCWSTR type, UINT id, const std::wstring& path, HMODULE module = nullptr);

// The module's full path up to and including its last backslash; empty when it has none.
std::wstring GetModuleFolder(HMODULE module = nullptr);
// Everything up to and including the last backslash of path; empty when it has none.
std::wstring FolderOfPath(const std::wstring& path);
