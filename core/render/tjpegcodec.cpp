// JPEG through libjpeg over the file layer: the file's bytes are decoded from memory (a stream
// that keeps its bytes is not copied) and saves are encoded to memory and written in one go, so
// no library callback touches the file. libjpeg reports errors by a long jump, so the steps that
// call it run in small functions that set the jump target and own nothing.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/render/timagecodecs.h"

namespace LF50 {

namespace {

// Decodes and encodes JPEG images wholly in memory, with the file touched only before a decode or
// after an encode. A load passes through fetching the bytes, checking the header, starting the
// decoder and reading the rows; a size query stops after the header. The public functions own the
// buffers and library structs, so their destructors clean up when a step answers false. Each step
// sets the shared jump target anew, because a target is valid only while the function that set it
// is still running.
constexpr long kJpegMemoryLimit = 16777216;

// libjpeg's error manager with the jump target and the names for the log.
struct TJpegErrors {
    // Must stay the first member: the callbacks receive a pointer to this manager and cast it to
    // the whole struct.
    jpeg_error_mgr mManager{};
    std::jmp_buf mJump{};
    const char* mCaller = "";
    const char* mPath = "";
};

void JpegOutputMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    LogLine(TString::Printf("[%s] %s: %s", errors->mCaller, errors->mPath, message));
}

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    // Logged before the jump, as the steps that catch it only answer false. libjpeg does not
    // expect this handler to return.
    JpegOutputMessage(info);
    std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->mJump, 1);
}

void InitErrors(TJpegErrors& errors, const char* caller, const TString& path)
{
    // Fills in every default handler, so the two replacements must come after it. The path is kept
    // as a bare pointer and must outlive the struct.
    jpeg_std_error(&errors.mManager);
    errors.mManager.error_exit = JpegErrorExit;
    errors.mManager.output_message = JpegOutputMessage;
    errors.mCaller = caller;
    errors.mPath = path.CStr();
}

// The zeroed info lets the destructor run even if creation never happened: libjpeg's destroy does
// nothing while its memory manager is null.
struct TJpegDecompressor {
    jpeg_decompress_struct mInfo{};
    TJpegErrors mErrors;
    ~TJpegDecompressor() { jpeg_destroy_decompress(&mInfo); }
};

struct TJpegCompressor {
    jpeg_compress_struct mInfo{};
    TJpegErrors mErrors;
    // Starts null so that jpeg_mem_dest allocates the buffer itself; the final size is stored when
    // compression finishes.
    unsigned char* mBuffer = nullptr;
    unsigned long mSize = 0;
    ~TJpegCompressor()
    {
        jpeg_destroy_compress(&mInfo);
        std::free(mBuffer);
    }
};

// The header read and its output size checked, as the decoder would output it.
bool ReadJpegHeader(TJpegDecompressor& jpeg, const unsigned char* bytes, unsigned long size, const char* caller)
{
    // Returns here with a nonzero value when a library call below fails.
    if (setjmp(jpeg.mErrors.mJump))
        return false;
    jpeg_create_decompress(&jpeg.mInfo);
    // Possible only after the create call, which makes the memory manager.
    jpeg.mInfo.mem->max_memory_to_use = kJpegMemoryLimit;
    jpeg_mem_src(&jpeg.mInfo, bytes, size);
    jpeg_read_header(&jpeg.mInfo, TRUE);
    // Set after the header, which resets the output format to its default, and before the
    // dimensions are calculated. The bytes B, G, R and a filled 0xFF read as 0xFFRRGGBB on a
    // little-endian machine.
    jpeg.mInfo.out_color_space = JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&jpeg.mInfo);
    if (!ImageSizeAllowed(jpeg.mInfo.output_width, jpeg.mInfo.output_height)) {
        LogLine(TString::Printf("[%s] %s: the image size %ux%u is refused", caller, jpeg.mErrors.mPath,
                                jpeg.mInfo.output_width, jpeg.mInfo.output_height));
        return false;
    }
    return true;
}

bool StartDecompress(TJpegDecompressor& jpeg, const unsigned char* bytes, unsigned long size)
{
    if (!ReadJpegHeader(jpeg, bytes, size, "LoadJpegImage"))
        return false;
    // The target set inside ReadJpegHeader died with that call, so a new one is needed before the
    // library is used again.
    if (setjmp(jpeg.mErrors.mJump))
        return false;
    jpeg_start_decompress(&jpeg.mInfo);
    return true;
}

bool ReadScanlines(TJpegDecompressor& jpeg, uint32_t* pixels)
{
    if (setjmp(jpeg.mErrors.mJump))
        return false;
    // The library advances output_scanline itself. With a width of 100, row 2 starts 200 words
    // into the buffer.
    while (jpeg.mInfo.output_scanline < jpeg.mInfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            pixels + static_cast<size_t>(jpeg.mInfo.output_scanline) * jpeg.mInfo.output_width);
        jpeg_read_scanlines(&jpeg.mInfo, &row, 1);
    }
    jpeg_finish_decompress(&jpeg.mInfo);
    return true;
}

bool Compress(TJpegCompressor& jpeg, int32_t width, int32_t height, int32_t percent, const uint32_t* pixels,
              int32_t pitch)
{
    if (setjmp(jpeg.mErrors.mJump))
        return false;
    jpeg_create_compress(&jpeg.mInfo);
    jpeg_mem_dest(&jpeg.mInfo, &jpeg.mBuffer, &jpeg.mSize);
    jpeg.mInfo.image_width = static_cast<JDIMENSION>(width);
    jpeg.mInfo.image_height = static_cast<JDIMENSION>(height);
    jpeg.mInfo.input_components = 4;
    // The fourth byte is ignored, so alpha is not saved. jpeg_set_defaults chooses the file's
    // colour space from this value, so it comes first; the quality follows, as the defaults would
    // reset it.
    jpeg.mInfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&jpeg.mInfo);
    jpeg_set_quality(&jpeg.mInfo, percent, TRUE);
    jpeg_start_compress(&jpeg.mInfo, TRUE);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    while (jpeg.mInfo.next_scanline < jpeg.mInfo.image_height) {
        // The offset is in bytes, as pitch is. The cast only satisfies the library's row type; the
        // pixels are read, not written.
        JSAMPROW row =
            const_cast<JSAMPROW>(bytes + static_cast<size_t>(jpeg.mInfo.next_scanline) * static_cast<size_t>(pitch));
        jpeg_write_scanlines(&jpeg.mInfo, &row, 1);
    }
    jpeg_finish_compress(&jpeg.mInfo);
    return true;
}

} // namespace

namespace {

// The file's bytes: its buffer when it has one, else read into the copy (an empty file has
// none); false (logged) when the file does not open or read.
bool JpegFileBytes(const TString& path, const char* caller, std::unique_ptr<TFile>& file,
                   std::vector<unsigned char>& copy, const unsigned char*& bytes, int32_t& size)
{
    // The file goes back to the caller because bytes may point into its buffer; it or the copy
    // must live as long as bytes is used.
    file = OpenFileNew(path, kFileRead);
    if (file == nullptr) {
        LogLine(TString::Printf("[%s] %s: the file does not open", caller, path.CStr()));
        return false;
    }
    size = FileDataSize(file.get());
    bytes = FileDataGetBuffer(file.get());
    if (bytes == nullptr) {
        // An empty file passes with no bytes; libjpeg then reports the empty input through the
        // error handler.
        copy.resize(static_cast<size_t>(size > 0 ? size : 0));
        if (FileDataRead(file.get(), copy.data(), size) != size) {
            LogLine(TString::Printf("[%s] %s: the file does not read", caller, path.CStr()));
            return false;
        }
        bytes = copy.data();
    }
    return true;
}

} // namespace

bool ReadJpegImageSize(const TString& path, int32_t& width, int32_t& height)
{
    std::unique_ptr<TFile> file;
    std::vector<unsigned char> copy;
    int32_t size = 0;
    const unsigned char* bytes = nullptr;
    if (!JpegFileBytes(path, "ReadJpegImageSize", file, copy, bytes, size))
        return false;
    TJpegDecompressor jpeg;
    // Set before creation, which reports its own errors through this pointer and keeps it while
    // clearing the rest.
    jpeg.mInfo.err = &jpeg.mErrors.mManager;
    InitErrors(jpeg.mErrors, "ReadJpegImageSize", path);
    if (!ReadJpegHeader(jpeg, bytes, static_cast<unsigned long>(size), "ReadJpegImageSize"))
        return false;
    // Written only on success; after a failure the caller's values are unchanged.
    width = static_cast<int32_t>(jpeg.mInfo.output_width);
    height = static_cast<int32_t>(jpeg.mInfo.output_height);
    return true;
}

bool LoadJpegImage(const TString& path, TDecodedImage& image)
{
    image = TDecodedImage{};
    std::unique_ptr<TFile> file;
    std::vector<unsigned char> copy;
    int32_t size = 0;
    const unsigned char* bytes = nullptr;
    if (!JpegFileBytes(path, "LoadJpegImage", file, copy, bytes, size))
        return false;
    TJpegDecompressor jpeg;
    jpeg.mInfo.err = &jpeg.mErrors.mManager;
    InitErrors(jpeg.mErrors, "LoadJpegImage", path);
    if (!StartDecompress(jpeg, bytes, static_cast<unsigned long>(size)))
        return false;
    // Allocated here, between the two steps, so that a jump cannot pass over the vector's
    // destructor.
    std::vector<uint32_t> pixels(static_cast<size_t>(jpeg.mInfo.output_width) * jpeg.mInfo.output_height);
    if (!ReadScanlines(jpeg, pixels.data()))
        return false;
    image.mPixels = std::move(pixels);
    image.mWidth = static_cast<int32_t>(jpeg.mInfo.output_width);
    image.mHeight = static_cast<int32_t>(jpeg.mInfo.output_height);
    return true;
}

int32_t JpegQualityPercent(float quality)
{
    // In double: 0.9f lies just below 0.9 and gives 89, as saves always have.
    const double percent = static_cast<double>(quality) * 100.0;
    // Written as a negation so that NaN gives 1 as well, like zero and negative fractions.
    if (!(percent >= 1.0))
        return 1;
    if (percent >= 100.0)
        return 100;
    return static_cast<int32_t>(percent);
}

bool SaveJpegImage(const TString& path, int32_t width, int32_t height, float quality, const uint32_t* pixels,
                   int32_t pitch)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 4) {
        LogLine(TString::Printf("[SaveJpegImage] %s: no pixels to save", path.CStr()));
        return false;
    }
    TJpegCompressor jpeg;
    jpeg.mInfo.err = &jpeg.mErrors.mManager;
    InitErrors(jpeg.mErrors, "SaveJpegImage", path);
    // Encoded before the file is opened for writing, so a failed encode leaves an existing file as
    // it was.
    if (!Compress(jpeg, width, height, JpegQualityPercent(quality), pixels, pitch))
        return false;
    std::unique_ptr<TFile> file = OpenFileNew(path, kFileWrite);
    if (file == nullptr) {
        LogLine(TString::Printf("[SaveJpegImage] %s: the file does not open for writing", path.CStr()));
        return false;
    }
    const auto size = static_cast<int32_t>(jpeg.mSize);
    if (FileDataWrite(file.get(), jpeg.mBuffer, size) != size) {
        LogLine(TString::Printf("[SaveJpegImage] %s: the write failed", path.CStr()));
        return false;
    }
    return true;
}

} // namespace LF50
