// PNG through libpng over the file layer. libpng reports errors by a long jump, so every step
// that calls it runs in a small function that sets the jump target and owns nothing; the
// buffers live in the callers, which the jump never crosses.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <png.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/render/timagecodecs.h"

namespace LF50 {

namespace {

// OpenPng consumes these bytes itself, so libpng has to be told about them through
// png_set_sig_bytes.
constexpr size_t kSignatureSize = 8;

// What the callbacks need: the stream, and the call and file named by error lines.
struct TPngContext {
    // Borrowed: the TFile held by the loading or saving function owns it.
    TFileData* mFile = nullptr;
    const char* mCaller = "";
    // Points into the path string of the running call, so a context must not outlive that call.
    const char* mPath = "";
};

// libpng requires that an error handler does not return. This one logs and jumps to the setjmp of
// the step that is running, which then returns false.
void PngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
    LogLine(TString::Printf("[%s] %s: %s", context->mCaller, context->mPath, message));
    // The temporaries of the log line are destroyed at the end of the statement above, so the jump
    // skips no destructor here.
    png_longjmp(png, 1);
}

// Warnings are dropped. Without a handler of its own libpng would print them to stderr.
void PngWarning(png_structp, png_const_charp)
{
}

// libpng expects exactly length bytes, so a short read is an error. png_error ends in PngError and
// does not come back.
void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    if (context->mFile == nullptr ||
        context->mFile->Read(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "the file ends early");
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    if (context->mFile == nullptr ||
        context->mFile->Write(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "the write failed");
}

// Has to exist although it does nothing: given no flush function, libpng uses its default, which
// treats the I/O pointer as a FILE, and here that pointer is a TPngContext.
void PngFlush(png_structp)
{
}

// Reads the header and sets up the conversion to B, G, R, A bytes.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    // The value is zero on the first pass and non-zero when PngError jumps back here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_sig_bytes(png, kSignatureSize);
    // Set before png_read_info, so that a header with a larger side already fails while it is
    // being read.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, width, height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!ImageSizeAllowed(*width, *height)) {
        char message[64];
        std::snprintf(message, sizeof message, "the image size %ux%u is refused", static_cast<unsigned>(*width),
                      static_cast<unsigned>(*height));
        // The message lives in a plain array of this frame. PngError logs it before jumping, and
        // the jump passes no destructor.
        png_error(png, message);
    }
    if (bitDepth == 16)
        png_set_strip_16(png);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Turns palette entries into RGB, widens small grey samples to 8 bits and makes a tRNS chunk
    // into real alpha.
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || hasTransparency)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte to pixels that have none. Where the expansion of tRNS already made
    // an alpha channel, libpng leaves the filler out.
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_PALETTE || colourType == PNG_COLOR_TYPE_GRAY)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0.0;
    // Only files that state a gamma are corrected. A stored value of 0.45455 times 2.2 is about 1,
    // so such pixels stay practically as they are.
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.2, fileGamma);
    // Must be asked for before png_read_update_info, so that png_read_image merges the passes of
    // an interlaced file into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers offer four bytes per pixel, 400 for a width of 100. Any other layout would
    // overrun the rows or fill them wrongly, so it is refused before a row is read.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(*width) * 4)
        png_error(png, "unexpected row layout");
    return true;
}

// On failure the rows may be partly filled, and the caller has to discard them.
bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, info);
    return true;
}

bool WritePngRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The pixels come in as B, G, R, A while PNG stores red first, so libpng swaps them while
    // writing.
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

struct TPngReadStructs {
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    // Accepts null members, so it also cleans up when only one of the two structs was created.
    ~TPngReadStructs() { png_destroy_read_struct(&mPng, &mInfo, nullptr); }
};

struct TPngWriteStructs {
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    ~TPngWriteStructs() { png_destroy_write_struct(&mPng, &mInfo); }
};

} // namespace

namespace {

// Decoded rows into a picture of its own.
class TPictureRows final : public TImageRows {
public:
    explicit TPictureRows(TDecodedImage& image) : mImage(image) { }
    // The pitch is counted in pixels, and the rows lie without gaps. The pointer holds until
    // mPixels is resized.
    uint32_t* Rows(int32_t width, int32_t height, int32_t& pitch) override
    {
        mImage.mPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        mImage.mWidth = width;
        mImage.mHeight = height;
        pitch = width;
        return mImage.mPixels.data();
    }

private:
    TDecodedImage& mImage;
};

} // namespace

bool LoadPngImage(const TString& path, TDecodedImage& image)
{
    image = TDecodedImage{};
    TPictureRows rows(image);
    if (!LoadPngImageInto(path, rows)) {
        // A failure in the middle of the rows leaves a sized, half-decoded picture, so it is
        // emptied again.
        image = TDecodedImage{};
        return false;
    }
    // Set for opaque files as well, since each decoded pixel carries an alpha byte, 255 where the
    // file had none.
    image.mHasAlpha = true;
    return true;
}

namespace {

// The file opened past its signature and the read structs set on it; false (logged) when it is
// not a PNG file or nothing is left for the structs.
bool OpenPng(const TString& path, const char* caller, std::unique_ptr<TFile>& file, TPngContext& context,
             TPngReadStructs& structs)
{
    file = OpenFileNew(path, kFileRead);
    if (file == nullptr) {
        LogLine(TString::Printf("[%s] %s: the file does not open", caller, path.CStr()));
        return false;
    }
    png_byte signature[kSignatureSize] = {};
    // A file shorter than the signature counts as not a PNG.
    if (FileDataRead(file.get(), signature, kSignatureSize) != kSignatureSize ||
        png_sig_cmp(signature, 0, kSignatureSize) != 0) {
        LogLine(TString::Printf("[%s] %s: not a PNG file", caller, path.CStr()));
        return false;
    }
    // libpng keeps the address of this context for its callbacks, so it must be the caller's
    // object and stay in place while the structs live.
    context = TPngContext{file->Data(), caller, path.CStr()};
    structs.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
    if (structs.mPng != nullptr)
        structs.mInfo = png_create_info_struct(structs.mPng);
    if (structs.mInfo == nullptr) {
        LogLine(TString::Printf("[%s] %s: out of memory", caller, path.CStr()));
        return false;
    }
    png_set_read_fn(structs.mPng, &context, PngRead);
    return true;
}

// The header's size alone, under the decoder's limits.
bool ReadPngSize(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The same limits as in ReadPngHeader, so a size refused when decoding is refused here as
    // well.
    png_set_sig_bytes(png, kSignatureSize);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (!ImageSizeAllowed(*width, *height)) {
        char message[64];
        std::snprintf(message, sizeof message, "the image size %ux%u is refused", static_cast<unsigned>(*width),
                      static_cast<unsigned>(*height));
        png_error(png, message);
    }
    return true;
}

} // namespace

bool ReadPngImageSize(const TString& path, int32_t& width, int32_t& height)
{
    std::unique_ptr<TFile> file;
    TPngContext context;
    TPngReadStructs structs;
    png_uint_32 readWidth = 0;
    png_uint_32 readHeight = 0;
    if (!OpenPng(path, "ReadPngImageSize", file, context, structs) ||
        !ReadPngSize(structs.mPng, structs.mInfo, &readWidth, &readHeight))
        return false;
    // The outputs are written only on success.
    width = static_cast<int32_t>(readWidth);
    height = static_cast<int32_t>(readHeight);
    return true;
}

bool LoadPngImageInto(const TString& path, TImageRows& target)
{
    std::unique_ptr<TFile> file;
    TPngContext context;
    // Declared last and so destroyed first, while the context and the file still exist.
    TPngReadStructs structs;
    if (!OpenPng(path, "LoadPngImage", file, context, structs))
        return false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadPngHeader(structs.mPng, structs.mInfo, &width, &height))
        return false;
    int32_t pitch = 0;
    // Asked for only once the header is accepted, so the target never has to provide memory for a
    // refused size.
    uint32_t* first = target.Rows(static_cast<int32_t>(width), static_cast<int32_t>(height), pitch);
    if (first == nullptr || pitch < static_cast<int32_t>(width))
        return false;
    std::vector<png_bytep> rows(height);
    // The pitch is in pixels: with a pitch of 128, row 2 starts at pixel 256, which is byte 1024.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(first + static_cast<size_t>(y) * static_cast<size_t>(pitch));
    return ReadPngRows(structs.mPng, structs.mInfo, rows.data());
}

bool SavePngImage(const TString& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch)
{
    // Here the pitch is in bytes, unlike the pixel pitch of TImageRows: a width of 100 needs at
    // least 400.
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 4) {
        LogLine(TString::Printf("[SavePngImage] %s: no pixels to save", path.CStr()));
        return false;
    }
    std::unique_ptr<TFile> file = OpenFileNew(path, kFileWrite);
    if (file == nullptr) {
        LogLine(TString::Printf("[SavePngImage] %s: the file does not open for writing", path.CStr()));
        return false;
    }
    TPngContext context{file->Data(), "SavePngImage", path.CStr()};
    TPngWriteStructs structs;
    structs.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
    if (structs.mPng != nullptr)
        structs.mInfo = png_create_info_struct(structs.mPng);
    if (structs.mInfo == nullptr) {
        LogLine(TString::Printf("[SavePngImage] %s: out of memory", path.CStr()));
        return false;
    }
    png_set_write_fn(structs.mPng, &context, PngWrite, PngFlush);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const auto* bytes = reinterpret_cast<const png_byte*>(pixels);
    // png_write_image takes non-const rows, but libpng copies each row before converting it, so
    // the caller's pixels do not change.
    for (int32_t y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(bytes + static_cast<size_t>(y) * static_cast<size_t>(pitch));
    return WritePngRows(structs.mPng, structs.mInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                        rows.data());
}

} // namespace LF50
