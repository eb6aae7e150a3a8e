// JPEG-2000 through OpenJPEG, reading through the file layer by stream callbacks. OpenJPEG
// reports errors by return values, so no jump crosses our frames here.
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>

#include <openjpeg.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/render/timagecodecs.h"

namespace LF50 {

namespace {

// Turns a JPEG-2000 file into pixels in two passes over the same file object. The first pass walks
// the boxes and the size segment with plain big-endian reads, so that an oversized image is
// refused before OpenJPEG allocates for it. The second rewinds the file and lets OpenJPEG pull the
// bytes through the stream callbacks. The decoded component planes are then written one byte lane
// at a time into a local result, which reaches the caller only when everything has succeeded.
constexpr std::array<unsigned char, 12> kJp2Magic = {0x00, 0x00, 0x00, 0x0C, 'j',  'P',
                                                     ' ',  ' ',  0x0D, 0x0A, 0x87, 0x0A};
constexpr std::array<unsigned char, 4> kJ2kMagic = {0xFF, 0x4F, 0xFF, 0x51};
constexpr OPJ_SIZE_T kStreamBuffer = 65536;

// OpenJPEG takes the all-ones value as the end of the stream. A plain 0 would not end it, so an
// empty and a failed read both answer -1.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    const int32_t read = static_cast<TFileData*>(user)->Read(buffer, static_cast<int32_t>(count));
    return read > 0 ? static_cast<OPJ_SIZE_T>(read) : static_cast<OPJ_SIZE_T>(-1);
}

// Answers the distance really moved, which the clamp may shorten: a skip of 20 from position 90 in
// a 100-byte file answers 10.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* file = static_cast<TFileData*>(user);
    const OPJ_OFF_T from = file->Tell();
    const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(from + count, 0, file->Size());
    file->Seek(static_cast<int32_t>(to), kSeekStart);
    return to - from;
}

// Unlike the skip, a target out of range is refused and the position stays. The offset just behind
// the last byte is still accepted.
OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    auto* file = static_cast<TFileData*>(user);
    if (offset < 0 || offset > file->Size())
        return OPJ_FALSE;
    file->Seek(static_cast<int32_t>(offset), kSeekStart);
    return OPJ_TRUE;
}

struct TJ2kMessages {
    const char* mPath = "";
};

void J2kError(const char* message, void* user)
{
    // OpenJPEG ends its messages with a newline; one is cut off so that the log line stays whole.
    const std::string_view text(message);
    LogLine(TString::Printf("[DecodeJpeg2000] %s: %.*s", static_cast<TJ2kMessages*>(user)->mPath,
                            static_cast<int>(text.size() - (text.ends_with('\n') ? 1 : 0)), message));
}

void J2kQuiet(const char*, void*)
{
}

// Releases whatever was created on each early return of the decode. The file is not among the
// owned objects: the stream only borrows it.
struct TJ2kObjects {
    opj_stream_t* mStream = nullptr;
    opj_codec_t* mCodec = nullptr;
    opj_image_t* mImage = nullptr;
    ~TJ2kObjects()
    {
        if (mImage != nullptr)
            opj_image_destroy(mImage);
        if (mCodec != nullptr)
            opj_destroy_codec(mCodec);
        if (mStream != nullptr)
            opj_stream_destroy(mStream);
    }
};

// One sample brought to 0..255: signed samples are offset by half their range, wider ones
// shifted down.
uint32_t ToByte(const opj_image_comp_t& component, OPJ_INT32 sample)
{
    // Widened to 64 bits so that the offset cannot overflow. A signed 8-bit -128 becomes 0 and 127
    // becomes 255. The shift needs a precision of at least 1, which ComponentUsable has checked.
    int64_t value = sample;
    if (component.sgnd != 0)
        value += int64_t{1} << (component.prec - 1);
    // A 12-bit 4095 becomes 255 (4095 >> 4); narrower samples are shifted up, so a 4-bit 15
    // becomes 240.
    if (component.prec > 8)
        value >>= component.prec - 8;
    else
        value <<= 8 - component.prec;
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
}

// Fills the byte at shift of every pixel from the component, allowing for subsampling.
void FillByte(const opj_image_comp_t& component, int shift, TDecodedImage& image)
{
    for (int32_t y = 0; y < image.mHeight; ++y) {
        // With dy of 2, rows 0 and 1 take sample row 0 and rows 2 and 3 take row 1. The minimum
        // repeats the last sample row when the plane is shorter than the image needs; columns work
        // alike.
        const OPJ_UINT32 row = std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(y) / component.dy, component.h - 1);
        for (int32_t x = 0; x < image.mWidth; ++x) {
            const OPJ_UINT32 column = std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(x) / component.dx, component.w - 1);
            const uint32_t byte = ToByte(component, component.data[static_cast<size_t>(row) * component.w + column]);
            uint32_t& pixel =
                image.mPixels[static_cast<size_t>(y) * static_cast<size_t>(image.mWidth) + static_cast<size_t>(x)];
            // The lane is cleared first because alpha starts at 0xFF, and an OR alone would leave
            // it there.
            pixel = (pixel & ~(0xFFu << shift)) | (byte << shift);
        }
    }
}

// Big-endian integer of count bytes at the stream's position.
bool ReadBigEndian(TFileData& file, int count, uint64_t& value)
{
    // A count above 8 would overrun the array, so it is refused before the read. On failure value
    // keeps its old content; the bytes 00 00 00 0C give 12.
    unsigned char bytes[8] = {};
    if (count > 8 || file.Read(bytes, count) != count)
        return false;
    value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return true;
}

// The offset of the codestream: the file's start for J2K, the content of the first top-level
// "jp2c" box for JP2 (the box OpenJPEG decodes).
bool FindCodestream(TFileData& file, OPJ_CODEC_FORMAT format, uint64_t& offset)
{
    offset = 0;
    if (format == OPJ_CODEC_J2K)
        return true;
    const uint64_t size = static_cast<uint64_t>(file.Size());
    // Each turn reads one box header, a 4-byte length and a 4-byte type, then steps over the whole
    // box. The 12-byte signature box at 0 leads to the next box at 12.
    while (offset + 8 <= size) {
        file.Seek(static_cast<int32_t>(offset), kSeekStart);
        uint64_t length = 0;
        uint64_t type = 0;
        if (!ReadBigEndian(file, 4, length) || !ReadBigEndian(file, 4, type))
            return false;
        uint64_t header = 8;
        // Length 1 means that the real length follows in 8 more bytes, which makes the header 16
        // bytes long; length 0 means that the box runs to the end of the file.
        if (length == 1) {
            if (!ReadBigEndian(file, 8, length))
                return false;
            header = 16;
        } else if (length == 0) {
            length = size - offset;
        }
        // Tested before the length check, so a codestream box whose stated length runs past the
        // end of the file is still found.
        if (type == 0x6A703263) {  // "jp2c"
            offset += header;
            return true;
        }
        // A length below the header size would step into the box's own header, and one past the
        // end would leave the file.
        if (length < header || length > size - offset)
            return false;
        offset += length;
    }
    return false;
}

// The decoding need of a codestream as its SIZ segment states it.
struct TJ2kSize {
    uint64_t mWidth = 0;
    uint64_t mHeight = 0;
    uint64_t mTiles = 0;
    uint64_t mComponents = 0;
};

// Reads SOC and the SIZ segment that must follow it.
bool ReadSizeSegment(TFileData& file, uint64_t offset, TJ2kSize& size)
{
    // Keeps the offset within the file before it is narrowed for Seek.
    if (offset > static_cast<uint64_t>(file.Size()))
        return false;
    file.Seek(static_cast<int32_t>(offset), kSeekStart);
    uint64_t markers = 0;
    uint64_t segmentLength = 0;
    uint64_t capabilities = 0;
    uint64_t fields[8] = {};
    // SOC (FF4F) and SIZ (FF51) are compared as one word. The segment length and capabilities are
    // read only to move past them.
    if (!ReadBigEndian(file, 4, markers) || markers != 0xFF4FFF51 || !ReadBigEndian(file, 2, segmentLength) ||
        !ReadBigEndian(file, 2, capabilities))
        return false;
    for (uint64_t& field : fields) {
        if (!ReadBigEndian(file, 4, field))
            return false;
    }
    // The names follow the order of the fields in the file, x before y in each pair, so they must
    // not be rearranged.
    const auto [right, bottom, left, top, tileWidth, tileHeight, tileLeft, tileTop] = fields;
    // These tests come before the arithmetic: the unsigned differences below would wrap if an edge
    // were reversed, and a zero tile size would divide by zero.
    if (!ReadBigEndian(file, 2, size.mComponents) || right <= left || bottom <= top || tileWidth == 0 ||
        tileHeight == 0 || tileLeft > left || tileTop > top)
        return false;
    size.mWidth = right - left;
    size.mHeight = bottom - top;
    // Each factor below 2^32, so the product cannot wrap.
    const uint64_t across = std::min<uint64_t>((right - tileLeft + tileWidth - 1) / tileWidth, UINT32_MAX);
    // Rounded up, so a partly covered tile counts: a bottom of 1000 with tiles of 256 from 0 gives
    // 1255 / 256 = 4.
    const uint64_t down = std::min<uint64_t>((bottom - tileTop + tileHeight - 1) / tileHeight, UINT32_MAX);
    size.mTiles = across * down;
    return true;
}

// OpenJPEG allocates for every tile and component as it reads the header, and for every sample
// as it decodes: the image size, the tile grid (at most the 65535 tiles a codestream can
// number) and the samples of all components (those of a largest RGBA image) are checked
// before it sees the file.
bool Jpeg2000SizeAllowed(const TJ2kSize& size)
{
    constexpr uint64_t kMaxTiles = 65535;
    // The order of the tests bounds the products. Once the sides have passed, width times height
    // is at most 2^26, and the component count comes from 16 bits, so the last product cannot
    // wrap. The minimum with INT32_MAX keeps a huge side positive when converted, and still too
    // large to pass.
    return ImageSizeAllowed(static_cast<int64_t>(std::min<uint64_t>(size.mWidth, INT32_MAX)),
                            static_cast<int64_t>(std::min<uint64_t>(size.mHeight, INT32_MAX))) &&
        size.mComponents > 0 && size.mTiles <= kMaxTiles && size.mTiles * size.mComponents <= 4 * kMaxTiles &&
        size.mWidth * size.mHeight * size.mComponents <= 4 * static_cast<uint64_t>(kMaxImagePixels);
}

// FillByte and ToByte rely on this: dx and dy are divisors, w - 1 and h - 1 would wrap at zero,
// and the precision sets shift counts.
bool ComponentUsable(const opj_image_comp_t& component)
{
    return component.data != nullptr && component.w > 0 && component.h > 0 && component.dx > 0 && component.dy > 0 &&
        component.prec >= 1 && component.prec <= 31;
}

} // namespace

// The image is emptied first and filled only by the final move, so no failure leaves part of a
// picture in it.
bool DecodeJpeg2000(const TString& path, TDecodedImage& image)
{
    image = TDecodedImage{};
    std::unique_ptr<TFile> file = OpenFileNew(path, kFileRead);
    if (file == nullptr) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: the file does not open", path.CStr()));
        return false;
    }
    std::array<unsigned char, kJp2Magic.size()> head{};
    const int32_t headSize = FileDataRead(file.get(), head.data(), static_cast<int32_t>(head.size()));
    FileDataSeek(file.get(), 0, kSeekStart);
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    // JP2 needs all twelve bytes, a codestream only its first four, so a very short file can still
    // match the second test.
    if (headSize == static_cast<int32_t>(kJp2Magic.size()) && head == kJp2Magic)
        format = OPJ_CODEC_JP2;
    else if (headSize >= static_cast<int32_t>(kJ2kMagic.size()) &&
             std::equal(kJ2kMagic.begin(), kJ2kMagic.end(), head.begin()))
        format = OPJ_CODEC_J2K;
    if (format == OPJ_CODEC_UNKNOWN) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: not a JPEG-2000 file", path.CStr()));
        return false;
    }
    uint64_t codestream = 0;
    TJ2kSize size;
    if (!FindCodestream(*file->Data(), format, codestream) || !ReadSizeSegment(*file->Data(), codestream, size)) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: no image size header", path.CStr()));
        return false;
    }
    if (!Jpeg2000SizeAllowed(size)) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: the image size %llux%llu (%llu tiles, %llu components) is refused",
                                path.CStr(), static_cast<unsigned long long>(size.mWidth),
                                static_cast<unsigned long long>(size.mHeight),
                                static_cast<unsigned long long>(size.mTiles),
                                static_cast<unsigned long long>(size.mComponents)));
        return false;
    }
    // The size check has moved the position, and OpenJPEG counts its stream from the file's first
    // byte.
    FileDataSeek(file.get(), 0, kSeekStart);

    // Declared before the OpenJPEG objects, and so destroyed after them, because the codec keeps a
    // pointer to it. The file precedes them for the same reason.
    TJ2kMessages messages{path.CStr()};
    TJ2kObjects objects;
    objects.mStream = opj_stream_create(kStreamBuffer, OPJ_TRUE);
    objects.mCodec = opj_create_decompress(format);
    if (objects.mStream == nullptr || objects.mCodec == nullptr) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: out of memory", path.CStr()));
        return false;
    }
    opj_stream_set_user_data(objects.mStream, file->Data(), nullptr);
    // OpenJPEG measures the bytes left in the stream against this length, so it must be set before
    // the header is read.
    opj_stream_set_user_data_length(objects.mStream, static_cast<OPJ_UINT64>(FileDataSize(file.get())));
    opj_stream_set_read_function(objects.mStream, StreamRead);
    opj_stream_set_skip_function(objects.mStream, StreamSkip);
    opj_stream_set_seek_function(objects.mStream, StreamSeek);
    // Installed before the first decoding call, since the failure returns after setup, header and
    // decode write no log line themselves.
    opj_set_error_handler(objects.mCodec, J2kError, &messages);
    opj_set_warning_handler(objects.mCodec, J2kQuiet, nullptr);
    opj_set_info_handler(objects.mCodec, J2kQuiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(objects.mCodec, &parameters) ||
        !opj_read_header(objects.mStream, objects.mCodec, &objects.mImage))
        return false;
    const opj_image_t& header = *objects.mImage;
    // Checked again on OpenJPEG's own figures, which size the result below. The edges are
    // unsigned, so they are compared before being subtracted.
    if (header.x1 <= header.x0 || header.y1 <= header.y0 ||
        !ImageSizeAllowed(header.x1 - header.x0, header.y1 - header.y0) || header.numcomps == 0) {
        LogLine(TString::Printf("[DecodeJpeg2000] %s: the image size is refused", path.CStr()));
        return false;
    }
    if (!opj_decode(objects.mCodec, objects.mStream, objects.mImage) ||
        !opj_end_decompress(objects.mCodec, objects.mStream))
        return false;

    const opj_image_t& decoded = *objects.mImage;
    // Runs after the decode, when the sample planes exist. One unusable component fails the image,
    // even one that would not be drawn.
    for (OPJ_UINT32 i = 0; i < decoded.numcomps; ++i) {
        if (!ComponentUsable(decoded.comps[i])) {
            LogLine(TString::Printf("[DecodeJpeg2000] %s: component %u has no usable samples", path.CStr(), i));
            return false;
        }
    }
    TDecodedImage result;
    result.mWidth = static_cast<int32_t>(decoded.x1 - decoded.x0);
    result.mHeight = static_cast<int32_t>(decoded.y1 - decoded.y0);
    // Starts as opaque black; without an alpha component the top byte stays 0xFF.
    result.mPixels.assign(static_cast<size_t>(result.mWidth) * static_cast<size_t>(result.mHeight), 0xFF000000u);
    // Fewer than three components cannot form RGB, so the first one fills all three colour bytes
    // whatever colour space is stated.
    const bool grey = decoded.color_space == OPJ_CLRSPC_GRAY || decoded.numcomps < 3;
    if (grey) {
        FillByte(decoded.comps[0], 16, result);
        FillByte(decoded.comps[0], 8, result);
        FillByte(decoded.comps[0], 0, result);
    } else {
        FillByte(decoded.comps[0], 16, result);
        FillByte(decoded.comps[1], 8, result);
        FillByte(decoded.comps[2], 0, result);
    }
    // Alpha follows the colour components: two components give grey with alpha, three give opaque
    // RGB when not marked grey, and four such give RGB with alpha.
    const OPJ_UINT32 alphaIndex = grey ? 1 : 3;
    if (decoded.numcomps > alphaIndex) {
        FillByte(decoded.comps[alphaIndex], 24, result);
        result.mHasAlpha = true;
    }
    image = std::move(result);
    return true;
}

} // namespace LF50
