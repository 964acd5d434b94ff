/*
 * Turns encoded picture bytes or a picture file into a BitmapImage through WIC. Both entry points
 * take the calling thread's factory, open a decoder on their source and pass it to Decode, which
 * converts the first frame and copies its pixels out. A failure on the way comes back as an empty
 * image, with no reason given. ComRef releases the decoder, frame and converter on every return
 * path.
 */
#include "wic_decoder.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <climits>

namespace {

// A COM interface pointer released when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (m_p) m_p->Release();
    }
    // Put does not release a pointer already held, so use it once per reference.
    T** Put() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

IWICImagingFactory* Factory() {
    // One per thread, made on first use once the thread is in an apartment. It is not released
    // at the thread's end: its apartment may be gone by then, and the factory with it.
    thread_local IWICImagingFactory* factory = nullptr;
    // A failed creation leaves the pointer null, so the next call on this thread tries again.
    if (!factory)
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_PPV_ARGS(&factory));
    return factory;
}

BitmapImage Decode(IWICBitmapDecoder* decoder) {
    BitmapImage image;
    ComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Put()))) return image;
    ComRef<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Get(), converted.Put())))
        return image;
    UINT width = 0, height = 0;
    // The byte count width * height * 4 must fit in an int. Dividing keeps the test itself from
    // overflowing: at height 1000 the widest picture accepted is INT_MAX / 4 / 1000 = 536870.
    if (FAILED(converted->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > INT_MAX / 4 / height)
        return image;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (FAILED(converted->CopyPixels(nullptr, width * 4, width * height * 4,
                                     reinterpret_cast<BYTE*>(pixels.data()))))
        return image;
    // Filled only after the copy succeeded, so the earlier returns give the image still empty.
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels = std::move(pixels);
    return image;
}

}  // namespace

BitmapImage DecodePicture(const void* bytes, std::size_t size) {
    IWICImagingFactory* factory = Factory();
    if (!factory || !bytes || size == 0 || size > UINT_MAX) return {};
    // The stream keeps its own copy of the bytes. Its length is a UINT, hence the UINT_MAX test
    // before the cast.
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), static_cast<UINT>(size));
    if (!stream) return {};
    BitmapImage image;
    {  // the decoder reads from the stream: it goes first
        ComRef<IWICBitmapDecoder> decoder;
        if (SUCCEEDED(factory->CreateDecoderFromStream(
                stream, nullptr, WICDecodeMetadataCacheOnLoad, decoder.Put())))
            image = Decode(decoder.Get());
    }
    stream->Release();
    return image;
}

BitmapImage DecodePictureFile(const std::wstring& path) {
    IWICImagingFactory* factory = Factory();
    if (!factory) return {};
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnLoad, decoder.Put())))
        return {};
    return Decode(decoder.Get());
}
