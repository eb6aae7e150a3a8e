// Fuzz target: the bytes as the description file of a TrueType face ("scale" of its root),
// with the sample face loaded at a small and a large size, glyphs rendered plain and outlined.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "core/gui/tfreetypefont.h"
#include "core/gui/tfreetypefontmanager.h"
#include "core/gui/tglyphpages.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

std::string gFace;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    std::ifstream file(std::string(WISP_SAMPLE_FONTS_DIR) + "/body.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    gFace = bytes.str();
    if (gFace.empty())
        __builtin_trap(); // the build copies the sample faces; without them nothing is fuzzed
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fonts/face.ttf", gFace.data(), gFace.size());
    RegisterMemoryFile("fonts/face.ttf.xml", data, size);
    {
        auto manager = std::make_shared<TFreeTypeFontManager>();
        for (const int32_t pixels : {12, 150}) {
            TFreeTypeFont font(manager);
            if (!font.Load("fonts/face.ttf", pixels))
                __builtin_trap();
            const float scale = font.GetScaleFactor();
            if (!(scale > 0.0f && scale <= 16.0f))
                __builtin_trap();
            for (const uint32_t c : {uint32_t('H'), uint32_t('g'), uint32_t(' '), uint32_t(0x2014)}) {
                const int32_t index = font.GetGlyphIndex(c);
                if ((index >= 0) != (font.GetGlyph(index) != nullptr))
                    __builtin_trap();
                (void)font.GetOutlinedGlyph(c, 3.0f);
            }
        }
    }
    ReleaseGlyphPages();
    ClearFileIndex();
    CloseLogFile();
    return 0;
}
