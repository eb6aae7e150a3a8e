// Fuzz target: the bytes as a bitmap font description, read through the font registry as a
// text asks for it, then every glyph looked up and a block of text laid out with the font.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "core/gui/tfont.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/ttextgraphic.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0; // a memory file of no bytes is no file
    RegisterMemoryFile("fonts/fuzz~10.fnt", data, size);
    {
        // A registry of its own per input: the cache of an earlier input is never met.
        TFontRegistry registry;
        std::shared_ptr<TMvecFont> font = registry.GetFont("fonts/fuzz.fnt", 10);
        if (font == nullptr)
            __builtin_trap();
        float sum = 0.0f;
        for (uint32_t c = 0; c < 0x180; ++c) {
            const int32_t index = font->GetGlyphIndex(c);
            const TGlyphData* glyph = font->GetGlyph(index);
            if ((index >= 0) != (glyph != nullptr))
                __builtin_trap();
            if (glyph != nullptr)
                sum += glyph->mWidth + glyph->mHeight + glyph->mOffsetY + font->GetAdvance(index);
        }
        volatile float sink = sum;
        (void)sink;
        // Wrapping, tabs and sizes over whatever metrics the file gave.
        TTextGraphic::Create("Ab c\\ d<br pad='3'><font size='40'>x\xC2\xADy</font> <tab pos='30'>z w", 60, 40, 0,
                             "fonts/fuzz.fnt", 10, TColor(1, 1, 1, 1));
    }
    RegisterMemoryFile("fonts/fuzz~10.fnt", nullptr, 0);
    ClearFileIndex();
    CloseLogFile();
    return 0;
}
