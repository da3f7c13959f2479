/*
 * Turns a clipboard bitmap into a PNG file and checks whether bytes are a PNG that decodes, both
 * in memory through the Windows Imaging Component. PngFromDib first puts a BMP file header before
 * the packed bitmap, so that the ordinary BMP decoder can read it, and then encodes the first
 * frame. IsWholePng uses the same decoding step and then has the pixels produced. Failures are not
 * explained: one returns an empty string, the other false. In both, the ComScope is declared
 * before the COM pointers, so that they are released before COM is closed.
 */
#include "win32/door/ClipboardImage.h"

#include <cstdint>
#include <cstring>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

namespace velmora::win32 {
namespace {

// The largest picture whose pixels are decoded to check it (64 M pixels).
constexpr std::uint64_t kMaxCheckedBytes = std::uint64_t{256} << 20;

// COM for this thread while the object lives; a thread that has it in another mode keeps it.
class ComScope {
public:
    ComScope() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        // S_FALSE (COM was already running in this mode) is a success too and needs its own
        // CoUninitialize. RPC_E_CHANGED_MODE is a failure and must not be balanced by one.
        if (SUCCEEDED(m_result))
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

// An owned COM pointer.
template <class T> class Com {
public:
    Com() = default;
    ~Com()
    {
        if (m_p != nullptr)
            m_p->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Gives COM calls the place to store a new pointer. Use it on an empty holder only, as a
    // pointer already held would be overwritten without Release.
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }

private:
    T* m_p = nullptr;
};

bool NewFactory(Com<IWICImagingFactory>& factory)
{
    return SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(&factory)));
}

// The first frame of an image file in memory; false when it does not decode as `container`.
bool DecodeFirstFrame(IWICImagingFactory& factory, const std::string& bytes, const GUID& container,
                      Com<IWICStream>& stream, Com<IWICBitmapDecoder>& decoder, Com<IWICBitmapFrameDecode>& frame)
{
    // The order matters, as each step uses the object made by the one before. InitializeFromMemory
    // does not copy, so `bytes` must stay alive and unchanged as long as the stream, decoder and
    // frame are used. The size limit keeps the cast to DWORD exact.
    if (bytes.empty() || bytes.size() > 0x7fffffff || FAILED(factory.CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                            static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory.CreateDecoder(container, nullptr, &decoder)) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, &frame)))
        return false;
    UINT width = 0;
    UINT height = 0;
    return SUCCEEDED(frame->GetSize(&width, &height)) && width > 0 && height > 0;
}

// A packed DIB as a BMP file: the file header says where its pixels start.
std::string BmpFromDib(const std::string& dib)
{
    BITMAPINFOHEADER header;
    if (dib.size() < sizeof header)
        return {};
    std::memcpy(&header, dib.data(), sizeof header);
    if (header.biSize < sizeof header || header.biSize > dib.size())
        return {};
    // Where the pixels start, counted from the file header (14 bytes). A plain 40-byte header at
    // 24 bits gives 54; with BI_BITFIELDS it gives 14 + 40 + 12 = 66; at 8 bits with biClrUsed 0
    // it gives 54 + 256 * 4 = 1078. The sum is kept in 64 bits so that a huge biClrUsed cannot
    // wrap round before the check against the size.
    std::uint64_t offset = sizeof(BITMAPFILEHEADER) + header.biSize;
    // The three masks follow a plain header; the larger headers hold them.
    if (header.biSize == sizeof header && (header.biCompression == BI_BITFIELDS || header.biCompression == 6))
        offset += header.biCompression == BI_BITFIELDS ? 12 : 16;
    // Zero means the full table for depths up to 8 bits, and no table above that.
    std::uint64_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = std::uint64_t{1} << header.biBitCount;
    offset += colours * 4;
    const std::uint64_t size = sizeof(BITMAPFILEHEADER) + dib.size();
    if (offset > size || size > 0x7fffffff)
        return {};
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfSize = static_cast<DWORD>(size);
    file.bfOffBits = static_cast<DWORD>(offset);
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof file);
    return bmp + dib;
}

} // namespace

std::string PngFromDib(const std::string& dib)
{
    const std::string bmp = BmpFromDib(dib);
    if (bmp.empty())
        return {};
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> input;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    if (!NewFactory(factory) || !DecodeFirstFrame(*factory.get(), bmp, GUID_ContainerFormatBmp, input, decoder, frame))
        return {};

    Com<IStream> output;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> target;
    Com<IPropertyBag2> options;
    // The frame must be committed before the encoder, and the PNG is complete only after both.
    // TRUE lets the stream free its memory with its last Release.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &output)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(output.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&target, &options)) || FAILED(target->Initialize(options.get())) ||
        FAILED(target->WriteSource(frame.get(), nullptr)) || FAILED(target->Commit()) || FAILED(encoder->Commit()))
        return {};

    STATSTG stat{};
    if (FAILED(output->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0x7fffffff)
        return {};
    std::string png(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    ULONG read = 0;
    // Writing left the stream's position away from the start, so it goes back before reading. A
    // short read counts as a failure, never as a shorter picture.
    if (FAILED(output->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(output->Read(png.data(), static_cast<ULONG>(png.size()), &read)) || read != png.size())
        return {};
    return png;
}

bool IsWholePng(const std::string& bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Bytes shorter than the signature compare as different, so empty input ends here before COM
    // is started.
    if (bytes.compare(0, 8, kSignature, 8) != 0)
        return false;
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    if (!NewFactory(factory) ||
        !DecodeFirstFrame(*factory.get(), bytes, GUID_ContainerFormatPng, stream, decoder, frame))
        return false;
    // The pixels too: a file cut short has a good header.
    UINT width = 0;
    UINT height = 0;
    frame->GetSize(&width, &height);
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    // The converter delivers 4 bytes a pixel, whatever the file holds. A picture of 8192 x 8192
    // needs exactly 256 MiB and is still decoded; one more row is over the limit.
    const std::uint64_t stride = std::uint64_t{width} * 4;
    const std::uint64_t size = stride * height;
    if (size > kMaxCheckedBytes)
        return true; // too large to decode here only to check it; its header was good
    std::string pixels(static_cast<std::size_t>(size), '\0');
    // Setting up the converter decodes no pixels; asking for them all makes the decoder go through
    // the whole picture.
    return SUCCEEDED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size),
                                           reinterpret_cast<BYTE*>(pixels.data())));
}

} // namespace velmora::win32
