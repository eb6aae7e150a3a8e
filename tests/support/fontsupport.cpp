/*
 * Builds what the font tests feed to a font registry and counts what the drawing code then makes
 * of it. A test makes a TFontTree, writes font files into its assets folder, and then calls Index,
 * which builds the file index and scans the fonts into a new registry. The file layer and the
 * glyph pages are global state, so the tree clears both when it starts and when it ends.
 */
#include "tests/support/fontsupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/foundation/tfileindex.h"
#include "core/gui/tglyphpages.h"
#include "tests/support/rendersupport.h"

namespace WispTest {

std::string FixedFontText(int lineHeight, int advance, const std::vector<uint32_t>& codePoints,
                          const std::string& infoLine)
{
    std::ostringstream text;
    text << infoLine << "\n";
    text << "common lineHeight=" << lineHeight << " base=" << lineHeight - 2 << " scaleW=64 scaleH=64 pages=1\n";
    text << "page id=0 file=\"page.png\"\n";
    text << "chars count=" << codePoints.size() << "\n";
    // Glyphs fill the page in rows of eight cells of 8 x 8 pixels: the tenth code point (i = 9)
    // gets x=8 y=8.
    for (size_t i = 0; i < codePoints.size(); ++i)
        text << "char id=" << codePoints[i] << " x=" << (i % 8) * 8 << " y=" << (i / 8) * 8 << " width=" << advance - 1
             << " height=" << lineHeight - 2 << " xoffset=0 yoffset=1 xadvance=" << advance << " page=0 chnl=15\n";
    return text.str();
}

std::vector<uint32_t> AsciiCodePoints()
{
    std::vector<uint32_t> codePoints;
    for (uint32_t c = 32; c < 127; ++c)
        codePoints.push_back(c);
    codePoints.push_back(0xAD);
    return codePoints;
}

std::string SampleFontBytes(const std::string& name)
{
    // A path rather than string concatenation: GCC 12 at -O2 warns falsely on the latter.
    std::ifstream file(std::filesystem::path(WISP_SAMPLE_FONTS_DIR) / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TFontTree::TFontTree()
{
    ResetFileLayer();
    LF50::ReleaseGlyphPages();
}

TFontTree::~TFontTree()
{
    // The registry goes before the glyph pages and the file layer are cleared under it.
    mRegistry.reset();
    LF50::ReleaseGlyphPages();
    ResetFileLayer();
}

void TFontTree::Write(const std::string& name, const std::string& bytes) const
{
    mTree.Write("assets/" + name, bytes);
}

LF50::TFontRegistry& TFontTree::Index()
{
    LF50::BuildFileIndex();
    mRegistry = std::make_unique<LF50::TFontRegistry>();
    mRegistry->ScanFontFolder();
    return *mRegistry;
}

int CountQuads(const TRecordingDevice& device)
{
    int triangles = 0;
    for (const TRecordingDevice::TCall& call : device.Calls()) {
        // Primitive type 4 is Direct3D's triangle list, so mB counts separate triangles; 12 of
        // them make 6 quads.
        if ((call.mName == "DrawPrimitiveUP" || call.mName == "DrawIndexedPrimitiveUP") && call.mA == 4)
            triangles += static_cast<int>(call.mB);
    }
    return triangles / 2;
}

} // namespace WispTest
