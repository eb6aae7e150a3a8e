// Fuzz target: a settings document parsed through the engine's XML reader, and the nesting
// pre-scan checked against the depth the parser really reaches on the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tinyxml.h>

#include "core/foundation/tconfigfile.h"
#include "core/foundation/txmlnesting.h"

using namespace LF50;

namespace {

int32_t TreeDepth(const TiXmlNode* node)
{
    int32_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, TreeDepth(child) + (child->ToElement() ? 1 : 0));
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    TConfigValues values;
    ParseConfigText(text, size, values);

    // The pre-scan must never answer less than the parser's depth, or a deep document could
    // slip past the limit.
    std::string padded(text, size);
    padded.append(kXmlNulPadding, '\0');
    const int32_t bound = XmlNestingBound(padded.c_str(), INT32_MAX);
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (TreeDepth(&document) > bound)
        std::abort();
    return 0;
}
