// The settings store: defaults, flags and the settings document.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/foundation/tconfigfile.h"
#include "core/foundation/tsettings.h"

using namespace LF50;

namespace {

// The store is a single shared instance, so it is emptied on both sides of each test: before, to
// drop what other suites left, and after, to leave nothing for them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { TSettingsStore::Instance().Clear(); }
    void TearDown() override { TSettingsStore::Instance().Clear(); }

    static bool Apply(const char* text) { return ApplyConfigText(text, std::strlen(text)); }
};

} // namespace

TEST_F(SettingsTest, AbsentKeysGiveTheDefaultAndSetValuesReplaceEarlierOnes)
{
    EXPECT_STREQ(GetConfigValue("assetloaderdelay", "25").CStr(), "25");
    SetConfigValue("assetloaderdelay", "40");
    SetConfigValue("assetloaderdelay", "10");
    EXPECT_STREQ(GetConfigValue("assetloaderdelay", "25").CStr(), "10");
    // Keys are compared byte for byte: case matters.
    EXPECT_STREQ(GetConfigValue("AssetLoaderDelay", "x").CStr(), "x");
}

TEST_F(SettingsTest, BoolReadsTheLeadingDecimalNumber)
{
    // The text is judged as a number and not as a word: "12abc" reads as 12 and "-1" is not zero,
    // so both are true, while "yes" and "true" have no leading digits, read as 0 and give false.
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {"1", true}, {"2", true}, {"-1", true}, {"12abc", true},
        {"0", false}, {"abc", false}, {"yes", false}, {"true", false}, {"", false},
    };
    for (const Case& c : cases) {
        SetConfigValue("flag", c.value);
        EXPECT_EQ(GetConfigBool("flag"), c.expected) << "value '" << c.value << "'";
    }
    // A key that was not set reads as false, the same as "0".
    EXPECT_FALSE(GetConfigBool("missing"));
}

TEST_F(SettingsTest, DocumentSetsOneKeyPerChildOfTheRoot)
{
    ASSERT_TRUE(Apply("<?xml version=\"1.0\"?>\n"
                      "<settings>\n"
                      "  <windowtitle>My Game</windowtitle>\n"
                      "  <nojit>1</nojit>\n"
                      "  <!-- comments are ignored -->\n"
                      "  <publisher attr=\"ignored\">Pub<b>nested</b></publisher>\n"
                      "  <buildtag><inner>x</inner></buildtag>\n"
                      "  <empty/>\n"
                      "  <dup>first</dup><dup>last</dup>\n"
                      "</settings>"));
    EXPECT_STREQ(GetConfigValue("windowtitle", "-").CStr(), "My Game");
    EXPECT_TRUE(GetConfigBool("nojit"));
    // Only the text before the first nested element is taken, so the value is "Pub" and not
    // "Pubnested". The attribute has no effect.
    EXPECT_STREQ(GetConfigValue("publisher", "-").CStr(), "Pub");
    EXPECT_STREQ(GetConfigValue("buildtag", "-").CStr(), ""); // first child is not text
    // An empty element still creates its key. The default "-" therefore no longer applies and the
    // value is an empty string, which differs from an absent key.
    EXPECT_TRUE(TSettingsStore::Instance().Contains("empty"));
    EXPECT_STREQ(GetConfigValue("empty", "-").CStr(), "");
    EXPECT_STREQ(GetConfigValue("dup", "-").CStr(), "last");
    // Elements below the children of the root do not become keys of their own.
    EXPECT_FALSE(TSettingsStore::Instance().Contains("inner"));
}

TEST_F(SettingsTest, MalformedDocumentLeavesTheStoreUnchanged)
{
    SetConfigValue("windowtitle", "Before");
    // The windowtitle element is complete before the parser meets the unclosed nojit. Storing
    // values while parsing would already have replaced "Before", so the whole document has to be
    // accepted before any key is set.
    EXPECT_FALSE(Apply("<settings><windowtitle>After</windowtitle><nojit>1</settings>"));
    EXPECT_FALSE(Apply(""));
    EXPECT_STREQ(GetConfigValue("windowtitle", "-").CStr(), "Before");
    EXPECT_FALSE(TSettingsStore::Instance().Contains("nojit"));
}

TEST_F(SettingsTest, NonAsciiValuesStayUtf8)
{
    // The bytes are written as escapes so that the test does not depend on the encoding of the
    // source. The root is named "s" here and "settings" above; both are accepted.
    ASSERT_TRUE(Apply("<s><windowtitle>Caf\xC3\xA9 \xE2\x98\x95</windowtitle></s>"));
    EXPECT_STREQ(GetConfigValue("windowtitle", "").CStr(), "Caf\xC3\xA9 \xE2\x98\x95");
}

// This test does not use the fixture, so it clears the shared store itself at both ends.
TEST(SettingsThreadTest, ReadersOnAnotherThreadSeeWholeValues)
{
    TSettingsStore::Instance().Clear();
    SetConfigValue("virtualvram", "0");
    // The writer below replaces the value while this thread reads it. Each read takes its own
    // TString, which must stay intact after the setting has changed again.
    std::thread reader([] {
        for (int i = 0; i < 2000; ++i) {
            const TString value = GetConfigValue("virtualvram", "");
            const int n = value.ToInt();
            // A failed ASSERT inside the lambda returns from the lambda only, so the reader ends
            // early and the join below still completes.
            ASSERT_TRUE(value.IsEmpty() || n >= 0);
        }
    });
    for (int i = 0; i < 2000; ++i)
        SetConfigValue("virtualvram", TString::Format("%d", i));
    reader.join();
    // The last write of the loop is i = 1999, and the join has ended all reading by now.
    EXPECT_STREQ(GetConfigValue("virtualvram", "").CStr(), "1999");
    TSettingsStore::Instance().Clear();
}
