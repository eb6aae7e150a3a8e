// The clipboard through the Windows calls, over SDL's clipboard text.
#include "tests/support/win32support.h"

#include <cstring>
#include <string>

using namespace WispTest;

namespace {

// Drives the Windows clipboard calls from the test's window and checks the result both through
// those calls and through SDL's own clipboard text. Data goes in as movable global blocks:
// allocate, lock, copy, unlock, then hand over while the clipboard is open. SetText and
// ReadUnicode each open and close the clipboard themselves, so a test must not hold it open when
// it calls them. The last test leaves the clipboard and checks the global blocks by themselves.
class ClipboardTest : public Win32WindowTest {
protected:
    // Sets the text as the engine does: UTF-16 first, then the UTF-8 bytes.
    bool SetText(const std::u16string& wide, const std::string& bytes)
    {
        if (!OpenClipboard(mWindow))
            return false;
        EmptyClipboard();
        // The extra unit is for the terminator: u"wide" needs (4 + 1) * 2 = 10 bytes.
        HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
        std::memcpy(GlobalLock(unicode), wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        GlobalUnlock(unicode);
        // Once this succeeds the clipboard owns the block, so SetText must not free it.
        EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, unicode), unicode);
        HGLOBAL ansi = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        std::memcpy(GlobalLock(ansi), bytes.c_str(), bytes.size() + 1);
        GlobalUnlock(ansi);
        EXPECT_EQ(SetClipboardData(CF_TEXT, ansi), ansi);
        return CloseClipboard() != FALSE;
    }

    // Gives an empty string both when the clipboard cannot be opened and when it holds no UTF-16
    // text.
    std::u16string ReadUnicode()
    {
        std::u16string text;
        if (!OpenClipboard(mWindow))
            return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(ClipboardTest, TextOutsideLatin1SurvivesARoundTrip)
{
    const std::u16string text = u"Gr\u00FC\u00DFe \u2603 \U0001F600";
    // The literal is split before "e" because a hex escape takes every hex digit that follows, and
    // "\x9Fe" would be read as one number.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9F\x98\x80";
    ASSERT_TRUE(SetText(text, utf8));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(2));
    char* sdlText = SDL_GetClipboardText();
    EXPECT_STREQ(sdlText, utf8.c_str());
    SDL_free(sdlText);
    EXPECT_EQ(ReadUnicode(), text);

    ASSERT_TRUE(OpenClipboard(mWindow));
    HANDLE bytes = GetClipboardData(CF_TEXT);
    ASSERT_NE(bytes, nullptr);
    // CF_TEXT gives back the UTF-8 bytes as they were set, with no conversion to a code page.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(bytes)), utf8.c_str());
    GlobalUnlock(bytes);
    CloseClipboard();
}

TEST_F(ClipboardTest, TheUnicodeTextWinsAndEmptyingClears)
{
    // Two different texts show which one is read: the CF_TEXT set second does not replace the
    // UTF-16 one.
    ASSERT_TRUE(SetText(u"wide", "narrow"));
    EXPECT_EQ(ReadUnicode(), u"wide");
    ASSERT_TRUE(OpenClipboard(mWindow));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(mWindow));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, CallsNeedTheClipboardOpen)
{
    // Each attempt to set this block fails, so it stays the test's own and is freed at the end.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(mWindow));
    EXPECT_EQ(SetClipboardData(8, block), nullptr);             // not a text format
    EXPECT_EQ(SetClipboardData(CF_TEXT, &block), nullptr);      // not a global block
    CloseClipboard();
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(ClipboardTest, ATextWithoutTerminatorIsReadNoFurtherThanItsBlock)
{
    ASSERT_TRUE(OpenClipboard(mWindow));
    EmptyClipboard();
    // Three bytes hold "abc" and leave no room for a terminator, so the block's size is the only
    // limit for the reader.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    ASSERT_TRUE(CloseClipboard());
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "abc");
    SDL_free(text);
}

TEST(GlobalMemoryTest, BlocksLockUnlockAndFree)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);
}

} // namespace
