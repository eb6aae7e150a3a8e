// The guide book: "guide.xml" read into Lua tables by the global reader and the game window's
// four readers, on a fixture with the document's edge cases and on one whose texts and
// positions would break or run generated Lua.
#include <gtest/gtest.h>

#include <string>

#include "game/rows/gameglobals.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

namespace {

// A comment between two chapter titles and an element of another name after them (a third
// title); a chapter list with an element of another name; an "img" without position followed by an element with both attributes; an item that
// starts with markup; a page without "ul"; a second chapter of one page.
constexpr const char* kEdgeGuide = R"(<?xml version="1.0"?>
<xml>
  <toc>
    <h2>Lantern Night</h2>
    <ul>
      <li>The square</li>
      <!-- the well is no chapter -->
      <li>The cellar</li>
      <p>Extras</p>
    </ul>
  </toc>
  <guide>
    <chapter>
      <h2>The square</h2>
      <page>
        <img src="guide/square.png" position="{100, 80}"/>
        <img src="guide/nopos.png"/>
        <p src="guide/other.png" position="{3, 4}"/>
        <ul><li>Find the oil can.</li><li><b>Bold</b> start</li><li>Light &amp; go</li></ul>
      </page>
      <page><h3>No list here</h3></page>
    </chapter>
    <note>not a chapter</note>
    <chapter>
      <h2>The cellar</h2>
      <page><ul><li>Eight things.</li></ul></page>
    </chapter>
  </guide>
</xml>
)";

class GuideBookTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        RegisterGameGlobalFunctions();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    TGame* mGame = nullptr;
};

TEST_F(GuideBookTest, TheWholeGuideBecomesNestedTables)
{
    WriteAsset("guide.xml", kEdgeGuide);
    EXPECT_EQ(Eval("G = {} return LoadGuideIntoTable('guide.xml', G)"), "true");
    EXPECT_EQ(Eval("return G.toc.title, #G.toc.chapters, G.toc.chapters[2], G.toc.chapters[3]"),
              "Lantern Night 3 The cellar Extras");
    // The element after the first chapter is an item of the list too, an empty one.
    EXPECT_EQ(Eval("return #G.chapters, G.chapters[1].title, #G.chapters[1].pages, G.chapters[2].title == '', "
                   "#G.chapters[2].pages, G.chapters[3].title"),
              "3 The square 2 true 0 The cellar");
    // Only "img" elements are pictures here, and one without position keeps an empty one.
    EXPECT_EQ(Eval("local p = G.chapters[1].pages[1] return #p.images, p.images[1].name, p.images[1].position, "
                   "p.images[2].name, p.images[2].position == ''"),
              "2 guide/square.png {100, 80} guide/nopos.png true");
    EXPECT_EQ(Eval("return G.chapters[1].pages[1].text"), "Find the oil can.\n\nLight & go\n");
    EXPECT_EQ(Eval("return G.chapters[1].pages[2].text == '', #G.chapters[1].pages[2].images"), "true 0");
}

TEST_F(GuideBookTest, TheWindowsReadersCountAndDefineTheirGlobals)
{
    WriteAsset("guide.xml", kEdgeGuide);
    EXPECT_EQ(Eval("return GetChaptersCount()"), "3");
    struct Case {
        int chapter;
        const char* pages;
    };
    const Case cases[] = {{-1, "2"}, {0, "2"}, {1, "1"}, {2, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return GetChapterPagesCount(" + std::to_string(c.chapter) + ")"), c.pages) << c.chapter;

    // An existing global is replaced.
    EXPECT_EQ(Eval("Toc = 5 return LoadGuideContentsIntoTable('Toc'), #Toc, Toc[3]"), "Lantern Night 3 Extras");
    // The picture without position is left out; the element after the first "img" that has
    // both attributes is one.
    EXPECT_EQ(Eval("return LoadChapterPageIntoTables('Lines', 'Pics', 0, 0), #Lines, Lines[2] == '', #Pics, "
                   "Pics[1].src, Pics[1].pos[1], Pics[1].pos[2], Pics[2].src, Pics[2].pos[2]"),
              "The square 3 true 2 guide/square.png 100 80 guide/other.png 4");
    // A missing page or chapter leaves both arrays empty, and the title is the chapter's.
    EXPECT_EQ(Eval("return LoadChapterPageIntoTables('Lines', 'Pics', 0, 7), #Lines, #Pics"), "The square 0 0");
    EXPECT_EQ(Eval("return LoadChapterPageIntoTables('Lines', 'Pics', 9, 0) == '', #Lines, #Pics"), "true 0 0");
    // A dotted name reaches into a table.
    EXPECT_EQ(Eval("Guide = {} LoadGuideContentsIntoTable('Guide.toc') return #Guide.toc"), "3");
}

TEST_F(GuideBookTest, AMissingFileOrPartGivesEmptyAnswers)
{
    {
        WispTest::TLogCapture log;
        EXPECT_EQ(Eval("G = {} return LoadGuideIntoTable('guide.xml', G), next(G)"), "false nil");
        EXPECT_EQ(Eval("return GetChaptersCount(), GetChapterPagesCount(0)"), "0 0");
        EXPECT_EQ(Eval("Toc = 1 return LoadGuideContentsIntoTable('Toc') == '', Toc"), "true 1");
        EXPECT_EQ(Eval("Lines = 1 return LoadChapterPageIntoTables('Lines', 'Pics', 0, 0) == '', Lines, Pics"),
                  "true 1 nil");
        EXPECT_TRUE(log.Contains("[TXmlDocument::Load] guide.xml"));
    }
    // A table of contents without chapters: false, but the contents stay set.
    WriteAsset("toconly.xml", "<xml><toc><h2>Only</h2></toc></xml>");
    EXPECT_EQ(Eval("G = {} return LoadGuideIntoTable('toconly.xml', G), G.toc.title, #G.toc.chapters, G.chapters"),
              "false Only 0 nil");
    WriteAsset("notoc.xml", "<xml><guide/></xml>");
    EXPECT_EQ(Eval("G = {} return LoadGuideIntoTable('notoc.xml', G), next(G)"), "false nil");
    WriteAsset("guide.xml", "<book><toc><ul><li>x</li></ul></toc></book>");
    EXPECT_EQ(Eval("return GetChaptersCount(), LoadGuideContentsIntoTable('Toc') == '', #Toc"), "0 true 0");
}

TEST_F(GuideBookTest, QuotesBackslashesAndCodeInTheGuideNeverRun)
{
    WriteAsset("guide.xml", R"G(<xml>
  <toc><h2>Say "hi" \n</h2><ul><li>A "quoted" title</li><li>back\slash"} Ran = true --</li></ul></toc>
  <guide><chapter><h2>One</h2><page>
    <img src="a.png" position="(function() Ran = true return {1, 2} end)()"/>
    <img src="b.png" position="{1, &quot;x&quot;}"/>
    <img src="c&quot;.png" position="{ 7, -8.5 }"/>
    <ul><li>He said "no".</li><li>C:\path\n</li></ul>
  </page></chapter></guide>
</xml>
)G");
    WispTest::TLogCapture log;
    EXPECT_EQ(Eval("return LoadGuideContentsIntoTable('Toc'), Toc[1], Toc[2]"),
              "Say \"hi\" \\n A \"quoted\" title back\\slash\"} Ran = true --");
    EXPECT_EQ(Eval("return LoadChapterPageIntoTables('Lines', 'Pics', 0, 0), Lines[1], Lines[2], #Pics, Pics[1].src, "
                   "Pics[1].pos[2]"),
              "One He said \"no\". C:\\path\\n 1 c\".png -8.5");
    EXPECT_EQ(Eval("return Ran"), "nil");
    EXPECT_TRUE(log.Contains("[LoadChapterPageIntoTables] The picture \"a.png\" is left out"));
    EXPECT_TRUE(log.Contains("[LoadChapterPageIntoTables] The picture \"b.png\" is left out"));
    // The whole-guide reader keeps the texts as they are too.
    EXPECT_EQ(Eval("G = {} LoadGuideIntoTable('guide.xml', G) return G.chapters[1].pages[1].text"),
              "He said \"no\".\nC:\\path\\n\n");
}

} // namespace
