/*
 * Turns resources and files into pictures, window regions and copied files. Encoded pictures go as
 * bytes or as a path to the WIC decoder, while RT_BITMAP resources are loaded by GDI and converted
 * here. The region functions load a picture the same way, have VisibleBands split it into
 * rectangles and build one region from them. Failures come back as empty pictures, null regions or
 * false.
 */
#include "image_resources.h"

#include <vector>

#include "alpha_bands.h"
#include "wic_decoder.h"

namespace {

// The bytes of a resource, or an empty span when it is missing.
struct ResourceBytes {
    const void* data = nullptr;
    DWORD size = 0;
};

// The returned pointer refers to the module's own mapped memory: there is nothing to free, and it
// holds only while the module stays loaded. A resource of size 0 counts as missing.
ResourceBytes FindResourceBytes(UINT id, LPCWSTR type, HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return {};
    return {data, size};
}

// A bitmap handle's pixels as a picture: 32-bit bitmaps keep their alpha when it is used,
// others are opaque.
BitmapImage FromBitmapHandle(HBITMAP bitmap) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return {};
    BitmapImage image;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = image.width;
    header.bmiHeader.biHeight = -image.height;  // rows from the top
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, bitmap, 0, image.height, image.pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GetDIBits answers the number of rows it copied; a partly filled picture is dropped as a
    // whole.
    if (rows != image.height) return {};
    // Many 32-bit bitmaps leave the top byte at 0, which would make them invisible. If no pixel
    // has alpha, all are made opaque, 0x00336699 becoming 0xFF336699; a single non-zero alpha
    // leaves every pixel as it is.
    bool anyAlpha = false;
    if (info.bmBitsPixel == 32)
        for (std::uint32_t pixel : image.pixels) anyAlpha = anyAlpha || (pixel >> 24) != 0;
    if (!anyAlpha)
        for (std::uint32_t& pixel : image.pixels) pixel |= 0xFF000000u;
    return image;
}

HRGN RegionFromRects(const std::vector<PixelRect>& rects) {
    // ExtCreateRegion wants the header and the rectangles in one block: two rectangles take 32 + 2
    // * 16 = 64 bytes.
    const std::size_t bytes = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
    std::vector<unsigned char> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    RECT bound{0, 0, 0, 0};
    auto* out = reinterpret_cast<RECT*>(data->Buffer);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& r = rects[i];
        // RECT's right and bottom edges are exclusive: x 3, y 1, width 4, height 2 becomes {3, 1,
        // 7, 3}.
        out[i] = {r.x, r.y, r.x + r.width, r.y + r.height};
        // UnionRect ignores an empty rectangle, so the zero start value does not stretch the bound
        // to the origin.
        UnionRect(&bound, &bound, &out[i]);
    }
    data->rdh.rcBound = bound;
    return ExtCreateRegion(nullptr, static_cast<DWORD>(bytes), data);
}

}  // namespace

BitmapImage LoadImageFromResource(UINT id, LPCWSTR type, HMODULE module) {
    // RT_BITMAP is an integer id in pointer form, so comparing pointers is enough. This branch
    // comes before the null module is replaced, because LoadBitmapW reads null as a request for a
    // system bitmap.
    if (type == RT_BITMAP) {
        HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
        if (!bitmap) return {};
        BitmapImage image = FromBitmapHandle(bitmap);
        // The pixels have been copied, so the handle is no longer needed.
        DeleteObject(bitmap);
        return image;
    }
    if (!module) module = GetModuleHandleW(nullptr);
    const ResourceBytes bytes = FindResourceBytes(id, type, module);
    return DecodePicture(bytes.data, bytes.size);
}

BitmapImage LoadImageFromFile(const std::wstring& path) {
    return DecodePictureFile(path);
}

bool FileExists(const std::wstring& path) {
    // Opening is the test, so a folder, a file without read permission or one locked by another
    // program also answers false.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

HRGN CreateRegionFromBitmap(const BitmapImage& image, BYTE threshold) {
    if (image.IsEmpty()) return nullptr;
    return RegionFromRects(
        VisibleBands(image.pixels.data(), image.width, image.height, image.width, threshold));
}

HRGN CreateRegionFromResource(UINT id, LPCWSTR type, HMODULE module) {
    return CreateRegionFromBitmap(LoadImageFromResource(id, type, module), 0);
}

HRGN CreateRegionFromFile(const std::wstring& path) {
    if (!FileExists(path)) return nullptr;
    return CreateRegionFromBitmap(LoadImageFromFile(path), 0);
}

bool WriteResourceToFile(LPCWSTR type, UINT id, const std::wstring& path, HMODULE module) {
    if (!module) module = GetModuleHandleW(nullptr);
    const ResourceBytes bytes = FindResourceBytes(id, type, module);
    // Checked before the file is opened, since CREATE_ALWAYS empties an existing file; a missing
    // resource leaves it untouched.
    if (!bytes.data) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data, bytes.size, &written, nullptr) && written == bytes.size;
    // Success also means that the data was flushed to the disk. After a failed write the
    // incomplete file stays behind.
    const bool flushed = whole && FlushFileBuffers(file);
    CloseHandle(file);
    return flushed;
}

std::wstring GetModuleFolder(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    // On failure the length is 0, which leads to an empty folder.
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return FolderOfPath(std::wstring(path, length));
}

std::wstring FolderOfPath(const std::wstring& path) {
    // For C:\app\tool.exe the last backslash is at index 6, so the first 7 characters, C:\app\,
    // are kept. Forward slashes do not count as separators.
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
