// XML documents: the nesting pre-scan against the parser's own depth, refusal of deep documents,
// cut-short UTF-8 at the end of a file, and the one log line of a settings file that cannot be
// used.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/foundation/tconfigfile.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/txmldocument.h"
#include "core/foundation/txmlnesting.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The pre-scan and the parser can both jump past the last byte when the text ends in a UTF-8 lead
// byte, so the text gets kXmlNulPadding extra NULs for such a jump to land in.
std::string Padded(const std::string& text)
{
    return text + std::string(kXmlNulPadding, '\0');
}

// The element depth of what the parser built, even from a document it gave up on.
int32_t TreeDepth(const TiXmlNode* node)
{
    // A child that is not an element is still descended into but adds nothing itself. For
    // Nested(2) the inner "a" returns 0, the outer one 1 and the document 2.
    int32_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, TreeDepth(child) + (child->ToElement() ? 1 : 0));
    return deepest;
}

int32_t ParserDepth(const std::string& text)
{
    // The outcome of Parse is ignored on purpose: several cases are malformed, and the nodes built
    // before the parser gave up are what gets measured.
    TiXmlDocument document;
    document.Parse(Padded(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    return TreeDepth(&document);
}

std::string Nested(int32_t levels)
{
    std::string text;
    for (int32_t i = 0; i < levels; ++i)
        text += "<a>";
    for (int32_t i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

TEST(XmlNestingTest, TheBoundFollowsTheParserThroughMarkupItSkips)
{
    struct Case {
        const char* mLabel;
        std::string mText;
        int32_t mBound;
    };
    // "\xE0" announces three bytes, so in "<a>\xE0</a><b><c/></b></a>" it swallows "</" as well.
    // What is left, "a>", is plain text, "a" stays open, and "b" and "c" nest inside it, which
    // gives 3.
    const Case cases[] = {
        {"siblings and empty tags", "<a><b/><c></c><d x='1'/></a>", 2},
        {"comment", "<a><!-- <b><c><d> --></a>", 1},
        {"CDATA", "<a><![CDATA[<b><c>]]></a>", 1},
        {"unknown markup", "<!DOCTYPE x><a><!x <b>></a>", 1},
        {"attribute values", "<a x='</a></a>' y=\"/>\" z=q><b/></a>", 2},
        {"quoted > in the declaration", "<?xml version='1.0' encoding=\"a></a>\"?><a><b/></a>", 2},
        {"other declaration text ends at >", "<?xml foo=\"><a><b>\"?>", 2},
        // The parser jumps over a whole UTF-8 sequence from its lead byte, also over "<" and quotes.
        {"lead byte before an end tag", "<a>\xE0</a><b><c/></b></a>", 3},
        {"lead byte before a closing quote", "<a x=\"\xE0\"/></a>\"><b/></a>", 2},
        // A numeric reference runs to the next ";" when the digits before it are valid.
        {"reference over end tags", "<a>&#x</a></a>x1;<b/></a>", 2},
        {"decimal reference", "<a>&#</a>#12;<b/></a>", 2},
        {"deep", Nested(40), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // The limit of 1000 is far above any case here, so the count runs to the end of each text.
        const int32_t bound = XmlNestingBound(Padded(c.mText).c_str(), 1000);
        EXPECT_EQ(bound, c.mBound);
        // A bound above the parser's depth would only refuse too much. One below it would let a
        // document through that is deeper than the limit, so this direction must hold for every
        // kind of markup.
        EXPECT_LE(ParserDepth(c.mText), bound);
    }
    // The scan stops at the first level past the limit, so 50 levels against a limit of 10 give
    // 11. A caller can only read such a result as "too deep", not as the real depth.
    EXPECT_EQ(XmlNestingBound(Padded(Nested(50)).c_str(), 10), 11) << "counting stops past the limit";
}

TEST(XmlDocumentTest, DocumentsDeeperThanTheLimitAreRefusedBeforeParsing)
{
    TXmlDocument document;
    // Exactly kMaxDepth levels are still accepted. The two temporaries hold equal text and live
    // until the call has returned.
    EXPECT_TRUE(document.Parse(Nested(TXmlDocument::kMaxDepth).data(), Nested(TXmlDocument::kMaxDepth).size(), "x"));
    ASSERT_NE(document.Root(), nullptr);

    const std::string tooDeep = Nested(TXmlDocument::kMaxDepth + 1);
    TLogCapture log;
    EXPECT_FALSE(document.Parse(tooDeep.data(), tooDeep.size(), "deep.xml"));
    // The earlier parse had left a root, so a refused text must also drop the document that was
    // there before.
    EXPECT_EQ(document.Root(), nullptr);
    EXPECT_TRUE(log.Contains("[TXmlDocument::Parse] deep.xml: nested deeper than 256 levels"));

    const std::string huge = Nested(100000);
    // The text is 700,000 bytes long. The time limit holds only if the refusal comes without
    // building the 100,000 nested elements.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(document.Parse(huge.data(), huge.size(), "huge.xml"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings store is a singleton shared with the other tests of the program, so it is
        // cleared both before and after each test.
        ResetFileLayer();
        TSettingsStore::Instance().Clear();
        // This value is the marker that a refused file must leave alone.
        SetConfigValue("windowtitle", "Before");
    }
    void TearDown() override
    {
        TSettingsStore::Instance().Clear();
        ResetFileLayer();
    }

    // Log lines that name the settings file.
    static int32_t LinesNamingTheFile(const TLogCapture& log)
    {
        // Lines are matched by path and not by wording, so a second report of the same failure
        // from another layer is counted too.
        const auto lines = log.Lines();
        return static_cast<int32_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("::assets/settings.xml") != std::string::npos;
        }));
    }

    // mHere is built from mTree.Root(), so mTree has to be declared first. Destruction runs the
    // other way round.
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
};

TEST_F(SettingsFileTest, ASettingsFileThatCannotBeUsedLogsOneLineAndChangesNothing)
{
    struct Case {
        const char* mLabel;
        std::string mContent;  // "<folder>" makes a folder of that name
        const char* mReason;
    };
    const Case cases[] = {
        {"missing", "", "not found"},
        {"a folder", "<folder>", "cannot be read"},
        {"malformed", "<settings><windowtitle>After</settings>", "Error reading end tag"},
        {"empty", "<none>", "Error document empty"},
        {"too deep", "<settings><windowtitle>After</windowtitle>" + Nested(300) + "</settings>", "nested deeper"},
        // A 15-byte file ending inside a UTF-8 sequence: the parser jumps past the end of the text.
        {"cut-short UTF-8", "<settings>abcd\xF0", "Error"},
        {"cut-short UTF-8 in a value", "<s><windowtitle>\xE2\x82", "Error"},
        {"cut-short UTF-8 in an attribute", "<s a=\"\xF0\x9F\x98", "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        if (c.mContent == "<folder>")
            mTree.MakeFolder("assets/settings.xml");
        else if (c.mContent == "<none>")
            mTree.Write("assets/settings.xml", "");
        else if (!c.mContent.empty())
            mTree.Write("assets/settings.xml", c.mContent);
        // The capture starts after the file is in place, so it covers the lines of ApplyConfigFile
        // alone.
        TLogCapture log;
        EXPECT_FALSE(ApplyConfigFile("::assets/settings.xml"));
        EXPECT_EQ(LinesNamingTheFile(log), 1);
        EXPECT_TRUE(log.Contains(std::string("[TXmlDocument::Load] ::assets/settings.xml: ") + c.mReason))
            << (log.Lines().empty() ? "" : log.Lines().back());
        // The too-deep case holds a complete "After" value ahead of the deep part, so this also
        // shows that nothing is applied before the whole file is accepted.
        EXPECT_STREQ(GetConfigValue("windowtitle", "").CStr(), "Before");
        EXPECT_FALSE(TSettingsStore::Instance().Contains("cheatmode")) << "the cheat-mode test runs only for a used file";
        // The next case needs the same path free, for example to write a file where this one had a
        // folder.
        std::filesystem::remove_all(mTree.Path("assets"));
    }
}

TEST_F(SettingsFileTest, AUsableSettingsFileIsAppliedWithoutALogLine)
{
    // A complete two-byte sequence has to arrive unchanged, in contrast to the cut-short ones
    // above.
    mTree.Write("assets/settings.xml", "<settings><windowtitle>Caf\xC3\xA9</windowtitle></settings>");
    TLogCapture log;
    EXPECT_TRUE(ApplyConfigFile("::assets/settings.xml"));
    EXPECT_EQ(LinesNamingTheFile(log), 0);
    EXPECT_STREQ(GetConfigValue("windowtitle", "").CStr(), "Caf\xC3\xA9");
}

} // namespace
