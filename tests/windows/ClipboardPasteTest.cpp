// Paste to publish on Windows: what the clipboard holds (put there with the Win32 API as other
// programs do) becomes files to drop, and the files made for it go when the drop ends.
#include "win32/door/ClipboardPaste.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>
#include <wincodec.h>

using namespace velmora;
using namespace velmora::win32;

namespace {

// Each test fills the real clipboard through ClipboardOwner, calls ClipboardPaste::Take with the
// owner's window, and checks the paths or the message it returns; Release plays the end of a drop.
// Helper functions build the raw clipboard blocks, and pictures are decoded again through WIC so
// that they are compared by size and pixels. The clipboard belongs to the whole session, so Put
// empties it first and nothing from an earlier test remains.
const char kNothing[] = "クリップボードに公開できるもの（ファイル、画像、テキスト）がありません";

// A window of this test to own what it puts on the clipboard.
class ClipboardOwner {
public:
    // A message-only window of the predefined STATIC class needs no class registration and never
    // shows. A real window is needed because EmptyClipboard makes the window given to
    // OpenClipboard the owner, and with a null one SetClipboardData fails.
    ClipboardOwner()
        : m_window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
    {
    }
    ~ClipboardOwner() { ::DestroyWindow(m_window); }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Empties the clipboard and puts each (format, bytes) on it.
    void Put(const std::vector<std::pair<UINT, std::string>>& formats)
    {
        // A failed ASSERT_TRUE returns from Put alone, which is why Put returns void; the calling
        // test carries on.
        ASSERT_TRUE(::OpenClipboard(m_window));
        ::EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            // SetClipboardData wants movable memory. Once it succeeds the system owns the block,
            // so it must not be freed here.
            HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
            ::GlobalUnlock(block);
            EXPECT_NE(::SetClipboardData(format, block), nullptr) << "format " << format;
        }
        ::CloseClipboard();
    }
    HWND window() const { return m_window; }

private:
    HWND m_window;
};

std::string TextBytes(const std::wstring& text)
{
    // The terminator is counted in, since CF_UNICODETEXT is read up to its null. L"one" gives 8
    // bytes, and L"" still gives 2, so the block is not empty.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// A CF_HDROP block listing paths.
std::string DropBytes(const std::vector<std::string>& paths)
{
    DROPFILES header{};
    // pFiles is the offset from the start of the block to the list, which follows the header
    // directly.
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::wstring list;
    for (const std::string& path : paths)
        list += Utf8ToWide(path) + L'\0';
    // Each path ends with a null and one more null ends the list: two paths a and b become a,
    // null, b, null, null.
    list += L'\0';
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) +
           std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
}

// A packed 24-bit DIB of width x height, bottom-up, each pixel's blue = x, green = y, red = 200.
std::string Dib(int width, int height)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A positive height means the rows are stored bottom-up.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16, width 2
    // needs 6 and takes 8, width 4 needs exactly 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels(static_cast<std::size_t>(stride * height), '\0');
    for (int row = 0; row < height; ++row) {
        // The first row in memory is the lowest of the picture: with height 3, row 0 holds y = 2
        // and row 2 holds y = 0.
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            char* pixel = &pixels[static_cast<std::size_t>(row * stride + x * 3)];
            pixel[0] = static_cast<char>(x);
            pixel[1] = static_cast<char>(y);
            pixel[2] = static_cast<char>(200);
        }
    }
    // A 24-bit DIB has no colour table, so the pixels come straight after the header.
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + pixels;
}

// A PNG decoded through WIC: its size and its pixels as 32-bit BGRA; width 0 when it does not decode.
struct Decoded {
    UINT width = 0;
    UINT height = 0;
    std::vector<unsigned char> bgra;
};

Decoded DecodePng(const std::string& bytes)
{
    Decoded decoded;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    // The chain stops at the first failure and leaves the later pointers null. GetSize comes last,
    // so width stays 0 unless every step before it worked. The stream reads from bytes without
    // copying them, so bytes must live until the stream is released.
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                               static_cast<DWORD>(bytes.size()))) &&
        SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) &&
        SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(frame->GetSize(&decoded.width, &decoded.height))) {
        // The first factor is widened so that the product is computed in size_t. At 4 bytes a
        // pixel the rows need no padding, so pixel (x, y) starts at (y * width + x) * 4.
        decoded.bgra.resize(std::size_t{decoded.width} * decoded.height * 4);
        if (FAILED(converter->CopyPixels(nullptr, decoded.width * 4, static_cast<UINT>(decoded.bgra.size()),
                                         decoded.bgra.data())))
            decoded.width = 0;
    }
    // Users are released before what they use, and all of them before CoUninitialize, after which
    // COM objects must not be touched.
    for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder, stream, factory}) {
        if (object != nullptr)
            object->Release();
    }
    ::CoUninitialize();
    return decoded;
}

std::string ReadAll(const std::string& path)
{
    // The path goes through wide text so that names outside the ANSI code page open too, and
    // binary mode keeps CRLF as it is. A file that cannot be opened reads as an empty string.
    std::ifstream in(std::filesystem::path(Utf8ToWide(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::path(Utf8ToWide(path))); }

// The own name of a pasted file.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

class ClipboardPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        m_folder =
            std::filesystem::temp_directory_path() / ("velmora-paste-test-" + std::to_string(::GetCurrentProcessId()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // A real file of the user's, outside the paste folder.
    std::string UserFile(const std::wstring& name, const std::string& bytes)
    {
        const std::filesystem::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return WideToUtf8(path.wstring());
    }

    ClipboardOwner m_owner;
    ClipboardPaste m_paste;
    std::filesystem::path m_folder;
};

} // namespace

TEST_F(ClipboardPasteTest, TextBecomesAUtf8TextFileThatGoesWithTheDrop)
{
    m_owner.Put({{CF_UNICODETEXT, TextBytes(L"こんにちは、世界\r\nsecond line")}});
    const PasteResult result = m_paste.Take(m_owner.window());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_TRUE(std::regex_match(NameOf(result.paths[0]), std::regex(R"(clip-\d{8}-\d{6}\.txt)"))) << result.paths[0];
    // Exact equality also rules out a byte order mark, a copied terminator and changed line ends.
    EXPECT_EQ(ReadAll(result.paths[0]), "こんにちは、世界\r\nsecond line");

    m_paste.Release(result.paths);
    EXPECT_FALSE(Exists(result.paths[0]));
}

TEST_F(ClipboardPasteTest, ABitmapBecomesAPngOfTheSamePicture)
{
    m_owner.Put({{CF_DIB, Dib(5, 3)}});
    const PasteResult result = m_paste.Take(m_owner.window());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_TRUE(std::regex_match(NameOf(result.paths[0]), std::regex(R"(clip-\d{8}-\d{6}\.png)"))) << result.paths[0];
    const std::string png = ReadAll(result.paths[0]);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const Decoded decoded = DecodePng(png);
    ASSERT_EQ(decoded.width, 5u);
    ASSERT_EQ(decoded.height, 3u);
    // Top row first: the pixel at (4, 0) is blue 4, green 0, red 200.
    EXPECT_EQ(decoded.bgra[4 * 4 + 0], 4);
    // Pixel 4 starts at byte 16, in the order blue, green, red, alpha. Green 0 here and 2 at byte
    // 41, in the bottom row, show that the picture was not turned upside down.
    EXPECT_EQ(decoded.bgra[4 * 4 + 1], 0);
    EXPECT_EQ(decoded.bgra[4 * 4 + 2], 200);
    // Bottom row: (0, 2).
    EXPECT_EQ(decoded.bgra[(2 * 5) * 4 + 1], 2);
}

TEST_F(ClipboardPasteTest, OfferedPngBytesAreKeptAsTheyAreAndPreferredToTheBitmap)
{
    // A PNG made by encoding a bitmap, offered under the registered "PNG" format beside another
    // bitmap and text.
    m_owner.Put({{CF_DIB, Dib(2, 2)}});
    const PasteResult made = m_paste.Take(m_owner.window());
    ASSERT_TRUE(made.ok) << made.message;
    const std::string offered = ReadAll(made.paths[0]);

    // The bitmap is 7 x 7 while the offered PNG shows 2 x 2, so a result made from the bitmap
    // could not match. A format name registers to the same number in every program of the session.
    m_owner.Put(
        {{::RegisterClipboardFormatW(L"PNG"), offered}, {CF_DIB, Dib(7, 7)}, {CF_UNICODETEXT, TextBytes(L"text too")}});
    const PasteResult result = m_paste.Take(m_owner.window());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(ReadAll(result.paths[0]), offered);
    EXPECT_NE(result.paths[0], made.paths[0]); // each paste its own file
}

TEST_F(ClipboardPasteTest, BrokenPngBytesGiveWayToTheBitmap)
{
    // The 18 bytes are a valid 8-byte PNG signature and 10 bytes of junk, so looking at the
    // signature alone would not reject them.
    m_owner.Put(
        {{::RegisterClipboardFormatW(L"PNG"), std::string("\x89PNG\r\n\x1a\nnot really", 18)}, {CF_DIB, Dib(4, 1)}});
    const PasteResult result = m_paste.Take(m_owner.window());
    ASSERT_TRUE(result.ok) << result.message;
    // Width 4 can only come from the bitmap; a file that does not decode would give 0.
    EXPECT_EQ(DecodePng(ReadAll(result.paths[0])).width, 4u);
}

TEST_F(ClipboardPasteTest, AFileListGivesTheFilesThemselvesWhichTheDropsEndLeavesAlone)
{
    const std::string first = UserFile(L"写真 1.jpg", "jpeg bytes");
    const std::string second = UserFile(L"report.pdf", "pdf bytes");
    m_owner.Put({{CF_HDROP, DropBytes({first, second})}, {CF_UNICODETEXT, TextBytes(L"ignored")}});
    const PasteResult result = m_paste.Take(m_owner.window());
    ASSERT_TRUE(result.ok) << result.message;
    // The list wins over the text beside it, and its paths come back unchanged and in order.
    EXPECT_EQ(result.paths, (std::vector<std::string>{first, second}));

    // Release receives the user's own paths here, so it has to tell them from files that Take
    // made.
    m_paste.Release(result.paths);
    EXPECT_EQ(ReadAll(first), "jpeg bytes");
    EXPECT_EQ(ReadAll(second), "pdf bytes");
}

TEST_F(ClipboardPasteTest, AFileListWithSomethingElseIsRefusedNamingIt)
{
    const std::string file = UserFile(L"a.txt", "a");
    m_owner.Put({{CF_HDROP, DropBytes({file, "relative\\b.txt"})}});
    const PasteResult result = m_paste.Take(m_owner.window());
    EXPECT_FALSE(result.ok);
    // One bad entry refuses the whole list: a.txt is a real file, yet it is not returned either.
    EXPECT_TRUE(result.paths.empty());
    EXPECT_EQ(result.message, "クリップボードのファイル一覧にローカルのファイルでないものがあります: relative\\b.txt");
}

TEST_F(ClipboardPasteTest, NothingUsableIsSaid)
{
    const UINT other = ::RegisterClipboardFormatW(L"Velmora test format");
    // The three rows are an empty clipboard, a format of no use to a paste, and text that is only
    // a terminator. The last must not produce an empty file.
    for (const auto& formats : std::vector<std::vector<std::pair<UINT, std::string>>>{
             {}, {{other, "bytes"}}, {{CF_UNICODETEXT, TextBytes(L"")}}}) {
        m_owner.Put(formats);
        const PasteResult result = m_paste.Take(m_owner.window());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.paths.empty());
        EXPECT_EQ(result.message, kNothing);
    }
}

TEST_F(ClipboardPasteTest, WhatNoDropTookGoesWithThePaste)
{
    std::vector<std::string> made;
    {
        // A local object is used instead of m_paste because its destructor has to run inside the
        // test.
        ClipboardPaste paste;
        for (const wchar_t* text : {L"one", L"two"}) {
            m_owner.Put({{CF_UNICODETEXT, TextBytes(text)}});
            const PasteResult result = paste.Take(m_owner.window());
            ASSERT_TRUE(result.ok) << result.message;
            made.push_back(result.paths[0]);
        }
        EXPECT_NE(made[0], made[1]);
        // Releasing one path must leave the other paste's file in place until the object goes.
        paste.Release({made[0]});
        EXPECT_FALSE(Exists(made[0]));
        EXPECT_EQ(ReadAll(made[1]), "two");
    }
    EXPECT_FALSE(Exists(made[1]));
    // The folder holding them went too.
    const std::string folder = made[1].substr(0, made[1].find_last_of('\\'));
    // This looks two levels above the file: for C:\t\p\1\clip.txt, folder is C:\t\p\1 and the
    // check is on C:\t\p.
    EXPECT_FALSE(Exists(folder.substr(0, folder.find_last_of('\\'))));
}
