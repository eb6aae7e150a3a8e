/*
 * Builds small COLLADA texts by joining strings and reads one through the engine's XML parser and
 * reader. The source builders return fragments that a test joins into a body, DaeDocument wraps
 * that body in the root element, and TDaeImport parses the result at once. Ids and values go in
 * unescaped, so they must already be valid XML.
 */
#include "tests/support/daesupport.h"

#include <gtest/gtest.h>

namespace WispTest {

std::string DaeFloatSource(const std::string& id, const std::string& values, int count, int stride,
                           const std::string& params)
{
    // The accessor counts elements, not floats: 9 values with stride 3 give 3. A stride of 0
    // divides by 1 but is still written as 0.
    std::string text = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
        std::to_string(count) + "\">" + values + "</float_array><technique_common><accessor source=\"#" + id +
        "-array\" count=\"" + std::to_string(count / (stride > 0 ? stride : 1)) + "\" stride=\"" +
        std::to_string(stride) + "\">";
    if (params == "M") {
        text += "<param name=\"TRANSFORM\" type=\"float4x4\"/>";
    } else {
        for (char name : params)
            text += name == '_' ? "<param type=\"float\"/>"
                                : "<param name=\"" + std::string(1, name) + "\" type=\"float\"/>";
    }
    return text + "</accessor></technique_common></source>";
}

std::string DaeNameSource(const std::string& id, const std::string& names, int count)
{
    return "<source id=\"" + id + "\"><Name_array id=\"" + id + "-array\" count=\"" + std::to_string(count) + "\">" +
        names + "</Name_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
        std::to_string(count) + "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>";
}

std::string DaeDocument(const std::string& body, const std::string& meter)
{
    std::string asset = meter.empty() ? std::string() : "<asset><unit meter=\"" + meter + "\"/></asset>";
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + asset + body + "</COLLADA>";
}

TDaeImport::TDaeImport(const std::string& document, const std::string& baseName)
{
    EXPECT_TRUE(mXml.Parse(document.data(), document.size(), "test.dae"));
    // The reader is given the root of mXml, which is declared before mReader and so is destroyed
    // after it.
    mReader = std::make_unique<LF50::TDaeReader>(LF50::TString(baseName.c_str()), mXml.Root(), LF50::TString());
}

} // namespace WispTest
