// Helpers of the animation tests.
#include "tests/support/animationsupport.h"

#include <cstring>

#include <png.h>

#include "core/app/tenginemakers.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tsettings.h"
#include "tests/support/imagesupport.h"

using namespace LF50;

namespace WispTest {

// Builds the inputs of the animation tests in memory and loads them through the engine. A sheet of
// flat colours is made as PNG bytes, and a binary description is put together by a writer whose
// calls append to one string, so the order of the calls is the layout of the file. The fixture
// resets the file layer and installs the asset makers before each test, and the test then writes
// its bytes to disk and asks for the texture by name.
std::string FrameSheetPng(int width, int height, const std::vector<uint32_t>& colours)
{
    TPngSource source{width * static_cast<int>(colours.size()), height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t colour : colours) {
            for (int x = 0; x < width; ++x) {
                // PNG wants red, green, blue, alpha, while the colour keeps alpha in its top byte:
                // 0x80FF0000 is pushed as FF 00 00 80.
                row.push_back(static_cast<uint8_t>(colour >> 16));
                row.push_back(static_cast<uint8_t>(colour >> 8));
                row.push_back(static_cast<uint8_t>(colour));
                row.push_back(static_cast<uint8_t>(colour >> 24));
            }
        }
        source.mRows.push_back(row);
    }
    return EncodePng(source);
}

TAnmWriter& TAnmWriter::Tag(const char* tag)
{
    // Exactly four bytes are taken and no terminator is written, so the tag must have at least
    // four characters.
    mBytes.append(tag, 4);
    return *this;
}

TAnmWriter& TAnmWriter::Int(int32_t value)
{
    mBytes += Int32Bytes(value);
    return *this;
}

TAnmWriter& TAnmWriter::Float(float value)
{
    int32_t bits = 0;
    // The bit pattern is copied, not the value converted: 1.0f goes out as 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return Int(bits);
}

TAnmWriter& TAnmWriter::String(const std::string& text)
{
    // The length counts bytes, not characters; an empty text is a zero length with nothing after
    // it.
    Int(static_cast<int32_t>(text.size()));
    mBytes += text;
    return *this;
}

std::string BuildAnm(int32_t version, const std::string& sheet, const std::vector<TAnmFrame>& frames,
                     const std::string& script, bool withScript)
{
    TAnmWriter out;
    out.Tag("ANIM").Int(0).Int(version).String("sequence").String("source");
    out.Tag("IMGN").Int(1).Int(2).Int(64).Int(32);
    if (version == 1)
        out.Float(0).Float(0).Float(0).Float(0);
    out.String(sheet).String("");
    out.Tag("FRMS").Int(static_cast<int32_t>(frames.size()));
    for (const TAnmFrame& frame : frames) {
        out.Int(frame.mRegX).Int(frame.mRegY).Int(frame.mX).Int(frame.mY).Int(frame.mW).Int(frame.mH);
        if (version >= 2)
            out.Float(frame.mAlpha);
        out.Float(TAnimationFrame::kNoMatrix).Float(0).Float(0).Float(0).Float(0).Float(0);
        out.String(frame.mName).Int(static_cast<int32_t>(frame.mAnchors.size()));
        for (const auto& anchor : frame.mAnchors)
            out.Int(anchor.second.first).Int(anchor.second.second).String(anchor.first);
    }
    // The flag decides, not the text, so a test can have a script section whose script is empty.
    if (withScript)
        out.Tag("SCRP").String(script);
    return out.Bytes();
}

void TAnimationFilesTest::SetUp()
{
    ResetFileLayer();
    InstallEngineAssetMakers();
    mManager.GetLoader();
}

void TAnimationFilesTest::TearDown()
{
    // Both settings are overwritten so that what one test chose does not carry over to the next.
    SetConfigValue(SettingKeys::kAnimReadOldScript, "");
    SetConfigValue(SettingKeys::kAnimationMappingPadding, "");
    ResetFileLayer();
}

std::shared_ptr<TAnimatedTexture> TAnimationFilesTest::Loaded(const std::string& name)
{
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name.c_str(), true);
    // A texture object can exist without its load having succeeded, so the state is checked as
    // well as the pointer.
    return texture != nullptr && texture->GetLoadState() == kAssetLoaded ? texture : nullptr;
}

} // namespace WispTest
