// Helpers of the font and text tests: bitmap font descriptions written by the tests, the sample
// TrueType faces the build copies, a temporary asset tree with a font registry over it, and
// the count of glyph quads a recorded frame drew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/tfontregistry.h"
#include "tests/support/filesupport.h"

namespace WispTest {

class TRecordingDevice;

// A bitmap font description: line height, one page "page.png", and one glyph per code point,
// each `advance` wide, 1 pixel narrower than its advance and lineHeight - 2 high.
std::string FixedFontText(int lineHeight, int advance, const std::vector<uint32_t>& codePoints,
                          const std::string& infoLine = "info face=\"fixed\" size=10");
// The printable ASCII code points and the soft hyphen.
std::vector<uint32_t> AsciiCodePoints();

// The bytes of a sample face copied by the build ("default.ttf", "body.ttf", ...); empty when
// the build found no DejaVu faces to copy.
std::string SampleFontBytes(const std::string& name);

// A temporary folder made the current one, with an asset tree the file layer reads, and a font
// registry made after the files are written (Index), published while it lives.
class TFontTree {
public:
    TFontTree();
    ~TFontTree();
    // Writes assets/<name>.
    void Write(const std::string& name, const std::string& bytes) const;
    // Builds the file index, makes the registry and scans the fonts folder.
    LF50::TFontRegistry& Index();
    LF50::TFontRegistry& Registry() { return *mRegistry; }

private:
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    std::unique_ptr<LF50::TFontRegistry> mRegistry;
};

// Glyph-sized quads the recorded frame drew (two triangles each).
int CountQuads(const TRecordingDevice& device);

} // namespace WispTest
