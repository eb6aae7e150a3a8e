// Text entries: typing within the length, ignored and undrawable characters, paste through the
// clipboard link, password display, the blinking cursor on an injected clock, the Tab group and
// the editing keys.
#include <gtest/gtest.h>

#include "core/gui/ttextedit.h"
#include "core/gui/ttextgraphic.h"
#include "core/script/tmessage.h"
#include "tests/support/clocksupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Codes above 0x7F do not fit an int8_t as positive numbers, so the casts turn them negative: 0x82
// becomes -126 and 0xFF becomes -1.
constexpr int8_t kLeft = static_cast<int8_t>(0x82);
constexpr int8_t kRight = static_cast<int8_t>(0x83);
constexpr int8_t kDelete = static_cast<int8_t>(0xFF);
constexpr int8_t kPaste = static_cast<int8_t>(0x84);

// Fixture with one open dialog in which Edit makes its entries. Tests reach an entry in two ways:
// Type and OnKeyDown call it directly and need no focus, while character events go through the
// manager to whichever window holds the focus.
class TextEditTest : public TGuiTest {
protected:
    void SetUp() override
    {
        // The fallback font draws printable ASCII only.
        mFonts.Write("fonts/default~16.fnt", FixedFontText(16, 8, AsciiCodePoints()));
        // The font must be written and indexed before the windows are set up, since entries ask it
        // which characters they may take.
        mFonts.Index();
        TGuiTest::SetUp();
        // A copy is changed and handed back, so the manager's other links stay as the base class
        // set them.
        TWindowManagerLinks links = mManager->GetLinks();
        // Reads mClipboard at the time of the call, so a test changes what is pasted by assigning
        // the string.
        links.mClipboardText = [this] { return TString(mClipboard.c_str()); };
        mManager->SetLinks(links);
        mDialog = Push("dialog", {0, 0, 400, 300});
    }

    // Entries pile up in the dialog for the length of a test. They share its Tab group, and the
    // first one made also receives the focus.
    TTextEdit* Edit(const std::string& description)
    {
        auto table = mLua.Table(description);
        auto* edit = new TTextEdit();
        CreateWindowFrom(edit, mDialog, table.get());
        return edit;
    }

    // Feeds characters one at a time and drops OnChar's answer; tests that care whether a key was
    // taken call the entry themselves.
    static void Type(TTextEdit* edit, const std::vector<uint32_t>& characters)
    {
        for (uint32_t c : characters)
            edit->OnChar(TString(c));
    }

    TManualClock mClock{1000};
    TFontTree mFonts;
    TDescriptionState mLua;
    TModalWindow* mDialog = nullptr;
    std::string mClipboard;
};

} // namespace

// The changes column counts queued messages, not altered letters. An ignored '-' or a control
// character is taken and queues one although the text stays the same, so five keys give 5 with
// "1234". A character that is refused queues none: the fourth letter at length 3, one outside the
// font, or a backspace at the start.
TEST_F(TextEditTest, TypingKeepsTheLengthAndDropsWhatItMust)
{
    struct TCase {
        const char* description;
        std::vector<uint32_t> typed;
        const char* text;
        size_t changes;
    };
    const TCase cases[] = {
        {"{ w = 100, h = 20, length = 3 }", {'a', 'b', 'c', 'd'}, "abc", 3},
        {"{ w = 100, h = 20, ignore = '-' }", {'1', '2', '-', '3', '4'}, "1234", 5},
        // Not in the font: refused.
        {"{ w = 100, h = 20 }", {'x', 0xE9, 0x416}, "x", 1},
        // Without UTF-8 mode non-ASCII input is refused before the font is asked.
        {"{ w = 100, h = 20, utf8 = false }", {0xE9, 'y'}, "y", 1},
        // Control characters are taken and change nothing.
        {"{ w = 100, h = 20 }", {'a', 0x01, 'b'}, "ab", 3},
        // Backspace at the start changes nothing and is not taken.
        {"{ w = 100, h = 20 }", {0x08, 'a', 'b', 0x08}, "a", 3},
    };
    for (const TCase& c : cases) {
        TTextEdit* edit = Edit(c.description);
        // The queue is not emptied between cases, so only the difference counts.
        const size_t before = mManager->GetQueuedMessageCount();
        Type(edit, c.typed);
        EXPECT_EQ(std::string(edit->GetText().CStr()), c.text) << c.description;
        EXPECT_EQ(mManager->GetQueuedMessageCount() - before, c.changes) << c.description;
    }
}

// A paste replaces the whole text. It is cut to the length and loses ignored and control
// characters, but without UTF-8 mode one non-ASCII character refuses all of it and "old" stays.
TEST_F(TextEditTest, PasteReplacesTheTextCutAndCleaned)
{
    struct TCase {
        const char* description;
        std::string clipboard;
        const char* text;
    };
    const TCase cases[] = {
        {"{ w = 100, h = 20, length = 3 }", "abcdef", "abc"},
        {"{ w = 100, h = 20, ignore = '-' }", "1-2-3", "123"},
        {"{ w = 100, h = 20 }", "a\tb\tc", "abc"},
        {"{ w = 100, h = 20, utf8 = false }", "caf\xC3\xA9", "old"},
    };
    for (const TCase& c : cases) {
        TTextEdit* edit = Edit(c.description);
        edit->SetText("old");
        mClipboard = c.clipboard;
        // Taken after SetText, so that only the paste itself is measured; unlike typing, it queues
        // no message.
        const size_t before = mManager->GetQueuedMessageCount();
        // The key counts as taken even when the clipboard's text is refused.
        EXPECT_TRUE(edit->OnKeyDown(kPaste, 0));
        EXPECT_EQ(std::string(edit->GetText().CStr()), c.text) << c.clipboard;
        // The cursor ends behind the last character, also where the old text was kept.
        EXPECT_EQ(edit->GetCursor(), edit->GetText().Length()) << c.clipboard;
        EXPECT_EQ(mManager->GetQueuedMessageCount(), before) << c.clipboard;
    }
    TTextEdit* edit = Edit("{ w = 100, h = 20 }");
    mClipboard = "ctrl";
    EXPECT_TRUE(edit->OnKeyDown('V', kModifierControl));
    EXPECT_EQ(std::string(edit->GetText().CStr()), "ctrl");
    // An empty clipboard leaves Ctrl+V to others.
    mClipboard.clear();
    EXPECT_FALSE(edit->OnKeyDown('V', kModifierControl));
    EXPECT_EQ(std::string(edit->GetText().CStr()), "ctrl");
}

TEST_F(TextEditTest, PasswordShowsStarsAndTheCursorBlinks)
{
    TTextEdit* edit = Edit("{ w = 100, h = 20, password = true }");
    Type(edit, {'a', 'b', 'c'});
    EXPECT_EQ(std::string(edit->GetText().CStr()), "abc");
    EXPECT_EQ(std::string(edit->GetShownLabel().CStr()), "***");
    mManager->SetFocus(edit);
    // Moves the cursor from the end to before the last letter, hence two stars, the cursor and one
    // star.
    edit->OnKeyDown(kLeft, 0);
    int shown = 0;
    // Walks the clock through 800 milliseconds one by one. At each step the label must be one of
    // the two forms, and the cursor shows in 399 of them, one short of half.
    for (int32_t t = 0; t < 800; ++t) {
        mClock.Set(1000 + t);
        edit->Animate();
        const std::string label = edit->GetShownLabel().CStr();
        if (label == "**<cursor>*")
            ++shown;
        else
            EXPECT_EQ(label, "***") << t;
    }
    EXPECT_EQ(shown, 399);
}

TEST_F(TextEditTest, TabMovesThroughTheActiveEntriesOfTheDialog)
{
    TTextEdit* first = Edit("{ w = 100, h = 20 }");
    TTextEdit* hidden = Edit("{ w = 100, h = 20 }");
    TTextEdit* second = Edit("{ w = 100, h = 20 }");
    ASSERT_EQ(first->GetGroup(), second->GetGroup());
    // A hidden entry stays in the group; Tab passes over it instead.
    EXPECT_EQ(first->GetGroup()->size(), 3u);
    hidden->ModifyFlags(TWindow::kFlagVisible, false);
    mManager->SetFocus(first);
    // Tab moves the focus and still answers false, so the result does not tell whether it did
    // anything.
    EXPECT_FALSE(first->OnChar("\t"));
    EXPECT_EQ(mManager->GetFocus(), second);
    // From the last active entry Tab goes round to the first.
    EXPECT_FALSE(second->OnChar("\t"));
    EXPECT_EQ(mManager->GetFocus(), first);
    // With one entry hidden and the other disabled there is nowhere to go, and the focus stays.
    second->ModifyFlags(TWindow::kFlagEnabled, false);
    first->OnChar("\t");
    EXPECT_EQ(mManager->GetFocus(), first);
}

TEST_F(TextEditTest, EditingKeysMoveAndDelete)
{
    TTextEdit* edit = Edit("{ w = 100, h = 20 }");
    edit->SetText("abcd");
    // The cursor is at the end, so there is nothing to delete, yet the key is taken.
    EXPECT_TRUE(edit->OnKeyDown(kDelete, 0));
    EXPECT_EQ(std::string(edit->GetText().CStr()), "abcd");
    // Two steps left put the cursor at 2, between b and c, and Delete removes the c behind it.
    EXPECT_TRUE(edit->OnKeyDown(kLeft, 0));
    EXPECT_TRUE(edit->OnKeyDown(kLeft, 0));
    EXPECT_TRUE(edit->OnKeyDown(kDelete, 0));
    EXPECT_EQ(std::string(edit->GetText().CStr()), "abd");
    // Backspace removes the b before the cursor, and X goes in at 1: "ad" becomes "aXd" with the
    // cursor at 2.
    Type(edit, {0x08, 'X'});
    EXPECT_EQ(std::string(edit->GetText().CStr()), "aXd");
    EXPECT_TRUE(edit->OnKeyDown(kRight, 0));
    // Already at the end after the first step; the second leaves the cursor at 3.
    EXPECT_TRUE(edit->OnKeyDown(kRight, 0));
    EXPECT_EQ(edit->GetCursor(), 3);
    // Keys no entry uses pass on, and so do shortcuts.
    EXPECT_FALSE(edit->OnKeyDown(0x60, 0));
    // A plain letter key is taken here although its text arrives through OnChar.
    EXPECT_TRUE(edit->OnKeyDown('Q', 0));
    EXPECT_FALSE(edit->OnKeyDown('Q', kModifierAlt));
}

TEST_F(TextEditTest, TypedMarkupCharactersAreShownAsTyped)
{
    // Each is shown like as many plain letters, with one cursor and nothing bold.
    const std::vector<std::vector<uint32_t>> cases = {
        {'\\'},
        {'<'},
        {'<', 'b', '>', 'x'},
        {'a', '\\', '<', 'c', 'u', 'r', 's', 'o', 'r', '>', 'b', '\\'},
    };
    // Runs on through all cases, so the clock never goes backwards.
    int32_t now = 1000;
    for (const std::vector<uint32_t>& typed : cases) {
        std::string text;
        for (uint32_t c : typed)
            text += static_cast<char>(c);
        SCOPED_TRACE(text);
        const char* const description = "{ w = 300, h = 20, length = 20, font = { 'fonts/default', 16 } }";
        TTextEdit* edit = Edit(description);
        // The comparison entry gets as many x as characters were typed. Each glyph of the font has
        // the same width, so both texts must end at the same pixel.
        TTextEdit* plain = Edit(description);
        Type(edit, typed);
        Type(plain, std::vector<uint32_t>(typed.size(), 'x'));
        EXPECT_EQ(std::string(edit->GetText().CStr()), text);
        // The cursor's phase: shown in the later half of the blink period.
        int32_t cursorRuns = 0;
        bool bold = false;
        int32_t plainRight = 0;
        // The plain entry goes first, so the entry under test has the focus last and still shows
        // its cursor when its runs are read.
        for (TTextEdit* entry : {plain, edit}) {
            mManager->SetFocus(entry);
            // Steps the clock until the label holds the cursor, for one blink period at most.
            for (int32_t t = 0; t < TTextEdit::kBlinkPeriodMs; ++t) {
                mClock.Set(++now);
                entry->Animate();
                if (std::string(entry->GetShownLabel().CStr()).find("<cursor>") != std::string::npos)
                    break;
            }
            if (entry == plain)
                plainRight = entry->GetTextGraphic()->GetLayoutBounds().mRight;
        }
        const TTextGraphic* graphic = edit->GetTextGraphic();
        ASSERT_NE(graphic, nullptr);
        // A typed <b> read as markup would make a bold run, and a typed <cursor> a second cursor.
        for (const auto& line : graphic->GetLines()) {
            for (const TTextRun& run : line->mRuns) {
                cursorRuns += run.mCursorAfter ? 1 : 0;
                bold = bold || run.mBold;
            }
        }
        EXPECT_EQ(cursorRuns, 1);
        EXPECT_FALSE(bold);
        // A character swallowed as markup would bring the right edge in by its width.
        EXPECT_EQ(graphic->GetLayoutBounds().mRight, plainRight);
    }
}

// A dialog opens with the keys in its first entry: typed characters reach it without a click,
// also when the dialog's windows were replaced (its focused entry taken out or destroyed with
// them); a focus window the dialog chose itself stays.
TEST_F(TextEditTest, TheFirstEntryOfADialogTakesTheKeysAsItOpens)
{
    // Sends the characters as events, so they arrive only if the manager's focus is right.
    const auto typeThroughTheManager = [this](const char* text) {
        for (const char* c = text; *c != '\0'; ++c)
            Event(kEventCharacter, 0, 0, *c);
    };
    TTextEdit* first = Edit("{ w = 100, h = 20 }");
    TTextEdit* second = Edit("{ w = 100, h = 20 }");
    // The first entry keeps the focus when a second one is made.
    EXPECT_EQ(mDialog->GetFocusWindow(), first);
    EXPECT_EQ(mManager->GetFocus(), first);
    typeThroughTheManager("Ada");
    EXPECT_EQ(std::string(first->GetText().CStr()), "Ada");
    EXPECT_EQ(std::string(second->GetText().CStr()), "");

    // Replaced while the old entry waits for its destruction, and after it.
    mDialog->DeleteChildren();
    // The removed entry still holds the focus until it is destroyed; the new entry has to take it
    // over from there.
    ASSERT_EQ(mManager->GetFocus(), first);
    TTextEdit* replaced = Edit("{ w = 100, h = 20 }");
    EXPECT_EQ(mManager->GetFocus(), replaced);
    // Destroying the old entry must not take the focus from its replacement.
    mManager->DestroyPendingWindows();
    typeThroughTheManager("Bram");
    EXPECT_EQ(std::string(replaced->GetText().CStr()), "Bram");
    mDialog->DeleteChildren();
    mManager->DestroyPendingWindows();
    // Here the focused entry is gone before a new one exists, so the focus is null and not a
    // destroyed window.
    ASSERT_EQ(mManager->GetFocus(), nullptr);
    TTextEdit* again = Edit("{ w = 100, h = 20 }");
    EXPECT_EQ(mManager->GetFocus(), again);

    TModalWindow* chosen = Push("chosen", {0, 0, 400, 300});
    TProbeWindow* own = Make("own", {0, 0, 10, 10}, chosen);
    // Must come before the entry is made, since a dialog without a focus window gives that place
    // to its first entry.
    chosen->SetFocusWindow(own);
    // Made by hand, because Edit puts its entries into mDialog.
    auto table = mLua.Table("{ w = 100, h = 20 }");
    auto* later = new TTextEdit();
    CreateWindowFrom(later, chosen, table.get());
    EXPECT_EQ(chosen->GetFocusWindow(), own);
    EXPECT_EQ(mManager->GetFocus(), own);
}
