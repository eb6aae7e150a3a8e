// In-memory image encoders for the codec tests.
#include "tests/support/imagesupport.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <zlib.h>

namespace WispTest {

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush in memory, but the function must exist: given null, libpng uses its default,
// which treats the io pointer as a FILE.
void FlushPng(png_structp)
{
}

// Bytes written so far and the place of the next write. The two are separate because OpenJPEG may
// move back to fill in lengths it learns later.
struct TJ2kOutput {
    std::string mBytes;
    size_t mPosition = 0;
};

OPJ_SIZE_T WriteJ2k(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* output = static_cast<TJ2kOutput*>(user);
    // Grows only when the write passes the end: with 10 bytes, position 8 and count 4 the string
    // becomes 12 long. A write wholly inside overwrites and keeps the length. A gap left by a skip
    // is filled with zeros.
    if (output->mBytes.size() < output->mPosition + count)
        output->mBytes.resize(output->mPosition + count);
    std::memcpy(output->mBytes.data() + output->mPosition, buffer, count);
    output->mPosition += count;
    return count;
}

OPJ_OFF_T SkipJ2k(OPJ_OFF_T count, void* user)
{
    // Only the position moves; the string grows at the next write, so a skip at the very end adds
    // no bytes.
    static_cast<TJ2kOutput*>(user)->mPosition += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL SeekJ2k(OPJ_OFF_T offset, void* user)
{
    static_cast<TJ2kOutput*>(user)->mPosition = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

} // namespace

std::string EncodeArgbPng(int width, int height, const std::vector<uint32_t>& argb)
{
    TPngSource source{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            // Too few pixels throw here instead of giving a short image; surplus pixels are
            // ignored.
            const uint32_t pixel = argb.at(static_cast<size_t>(y) * width + x);
            // PNG stores red, green, blue, alpha, so 0x80FF2010 becomes the bytes FF 20 10 80.
            row.insert(row.end(),
                       {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                        static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)});
        }
        source.mRows.push_back(std::move(row));
    }
    return EncodePng(source);
}

std::string EncodePng(const TPngSource& source)
{
    // Everything with a destructor exists before the jump target is set.
    std::string bytes;
    // Three bytes make one entry and an incomplete last group is dropped: 7 bytes give 2 colours.
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < source.mPalette.size(); i += 3)
        palette.push_back({source.mPalette[i], source.mPalette[i + 1], source.mPalette[i + 2]});
    std::vector<png_byte> alphas(source.mTransparency.begin(), source.mTransparency.end());
    png_color_16 value{};
    // The transparency list has two readings. For a palette image it is one alpha per entry;
    // otherwise it is the single colour to be transparent, one value for grey or three for red,
    // green and blue.
    if (!source.mTransparency.empty()) {
        value.gray = source.mTransparency[0];
        if (source.mTransparency.size() >= 3) {
            value.red = source.mTransparency[0];
            value.green = source.mTransparency[1];
            value.blue = source.mTransparency[2];
        }
    }
    // Copied because libpng takes writable row pointers. The pointers lead into these rows, so the
    // rows must not change until the image is written. The source must supply mHeight rows, each
    // long enough for its width and format, as libpng reads them without a length.
    std::vector<std::vector<uint8_t>> rows = source.mRows;
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error inside libpng jumps back here, and the caller gets an empty string. Jumping over
    // the destructor of an object made after this point would be undefined, hence the order above.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, AppendPng, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.mWidth), static_cast<png_uint_32>(source.mHeight),
                 source.mBitDepth, source.mColourType, source.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency are set before png_write_info, which writes them out ahead of the
    // pixels.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!source.mTransparency.empty()) {
        if (source.mColourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &value);
    }
    png_write_info(png, info);
    // Writes the whole image at once, including the seven passes when it is interlaced.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

namespace {

void PutBigEndian(std::string& bytes, size_t at, uint32_t value, int count)
{
    // Highest byte first: 0x0140 with count 4 shifts by 24, 16, 8 and 0 and stores 00 00 01 40.
    // The string is not grown, so the place must already exist.
    for (int i = 0; i < count; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xFF);
}

} // namespace

std::string PatchPngWidth(std::string png, uint32_t width)
{
    // The height is read back from its four bytes so that only the width changes. The input must
    // be a complete PNG header.
    uint32_t height = 0;
    for (int i = 0; i < 4; ++i)
        height = (height << 8) | static_cast<uint8_t>(png[20 + static_cast<size_t>(i)]);
    return PatchPngSize(std::move(png), width, height);
}

std::string PatchPngSize(std::string png, uint32_t width, uint32_t height)
{
    // Signature (8), length (4), "IHDR" (4), then width and height; the CRC covers type and data.
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    // 17 bytes from offset 12 are the type (4) and the header data (13), which puts the checksum
    // at 29. It is computed after both sizes are in place; with the old one a decoder would reject
    // the checksum before it came to judge the size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<size_t>(i)] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    return png;
}

std::string EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the program on a fatal error, so there is no failure result here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself. Pointer and size are final only
    // after jpeg_finish_compress, and the buffer is ours to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and overwrite quality and sampling, so they
    // come after the one and before the others.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // Equal sampling keeps colour at full resolution; the default would share it among
    // neighbouring pixels and blur the values a test compares.
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(info.next_scanline) * 3 * width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

std::string EncodeJ2k(const TJ2kSource& source)
{
    const auto count = static_cast<OPJ_UINT32>(source.mPlanes.size());
    std::vector<opj_image_cmptparm_t> parameters(count);
    for (auto& component : parameters) {
        component = {};
        component.dx = component.dy = 1;
        component.w = static_cast<OPJ_UINT32>(source.mWidth);
        component.h = static_cast<OPJ_UINT32>(source.mHeight);
        component.prec = static_cast<OPJ_UINT32>(source.mPrecision);
        component.sgnd = source.mSigned ? 1 : 0;
    }
    const OPJ_COLOR_SPACE space = count >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(count, parameters.data(), space);
    // Creating the image sizes its components but not its overall area, which has to be set here.
    image->x1 = static_cast<OPJ_UINT32>(source.mWidth);
    image->y1 = static_cast<OPJ_UINT32>(source.mHeight);
    for (OPJ_UINT32 i = 0; i < count; ++i) {
        // The length comes from the plane, not the image, so a plane must not hold more than width
        // x height samples.
        std::memcpy(image->comps[i].data, source.mPlanes[i].data(), source.mPlanes[i].size() * sizeof(int32_t));
        // The second of two planes and the fourth of four are marked as alpha; one or three planes
        // have none.
        image->comps[i].alpha = (count == 2 && i == 1) || (count == 4 && i == 3) ? 1 : 0;
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // Rate 0 in a single layer means no loss, so decoded samples can be compared exactly. One
    // resolution lets very small images be encoded, which the default number of levels would not.
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 1;
    opj_codec_t* codec = opj_create_compress(source.mJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);
    TJ2kOutput output;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No free function is given, because the output is a local and not the stream's to release.
    opj_stream_set_user_data(stream, &output, nullptr);
    opj_stream_set_write_function(stream, WriteJ2k);
    opj_stream_set_skip_function(stream, SkipJ2k);
    opj_stream_set_seek_function(stream, SeekJ2k);
    // Stops at the first step that fails. The clean-up below runs either way, and a failure gives
    // an empty string, not partial bytes.
    const bool done =
        opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return done ? output.mBytes : std::string();
}

std::string PatchJpegSize(std::string jpeg, uint16_t width, uint16_t height)
{
    // The first start-of-frame segment: marker (2), length (2), precision (1), height, width.
    for (size_t at = 2; at + 9 <= jpeg.size(); ++at) {
        // The search starts behind the two-byte start marker and accepts the baseline (C0) and
        // progressive (C2) frames, the two kinds EncodeJpeg makes. The loop bound keeps both size
        // fields inside the data.
        const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (static_cast<uint8_t>(jpeg[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // JPEG puts height before width, the reverse of PNG: for a marker at 20 the height is
            // at 25 and the width at 27.
            PutBigEndian(jpeg, at + 5, height, 2);
            PutBigEndian(jpeg, at + 7, width, 2);
            return jpeg;
        }
    }
    // No frame found: empty, not the unpatched image.
    return std::string();
}

std::string PatchJ2kSize(std::string j2k, uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight)
{
    // SOC and SIZ, then length (2), capabilities (2), image extent, image origin, tile extent.
    const size_t start = j2k.find("\xFF\x4F\xFF\x51");
    if (start == std::string::npos)
        return std::string();
    // The markers, length and capabilities take 8 bytes, so the extent starts there. The search
    // also finds the codestream inside a JP2 file, whose own header boxes keep the former size.
    PutBigEndian(j2k, start + 8, width, 4);
    PutBigEndian(j2k, start + 12, height, 4);
    // With the origin at 0, the extent is the image's true width and height. There is no checksum
    // to renew.
    PutBigEndian(j2k, start + 16, 0, 4);
    PutBigEndian(j2k, start + 20, 0, 4);
    PutBigEndian(j2k, start + 24, tileWidth, 4);
    PutBigEndian(j2k, start + 28, tileHeight, 4);
    return j2k;
}

} // namespace WispTest
