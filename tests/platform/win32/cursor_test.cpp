// The cursor: the show counter and the standard cursor shapes.
#include "tests/support/win32support.h"

using namespace WispTest;

namespace {

class CursorTest : public Win32WindowTest {};

TEST_F(CursorTest, TheCounterDecidesVisibility)
{
    const int start = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    ASSERT_EQ(start, 0) << "another test left the counter moved";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1); // hidden twice, shown once: still hidden
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(CursorTest, StandardCursorsLoadAndBecomeCurrent)
{
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(GetCursor(), arrow);
    for (LPCWSTR id : {IDC_SIZEALL, IDC_HAND, IDC_HELP, IDC_NO, IDC_SIZEWE, IDC_SIZENS}) {
        const HCURSOR cursor = LoadCursorW(nullptr, id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(LoadCursorW(nullptr, id), cursor);
        EXPECT_NE(cursor, arrow);
    }
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(1), IDC_ARROW), nullptr);

    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    // No cursor image: hidden whatever the counter says.
    EXPECT_EQ(SetCursor(nullptr), hand);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// The desktop makes a cursor from its theme's files: once a window exists, every shape and the
// hidden cursor are made, so that no frame waits for the disk to show one.
TEST_F(CursorTest, OnceAWindowExistsShowingHidingAndShapesMakeNoCursor)
{
    int made = 0;
    SetCursorMadeHookForTesting([&made] { ++made; });
    const HCURSOR previous = GetCursor();
    for (LPCWSTR id : {IDC_ARROW, IDC_SIZEALL, IDC_HAND, IDC_HELP, IDC_NO, IDC_SIZEWE, IDC_SIZENS}) {
        SetCursor(LoadCursorW(nullptr, id));
        ShowCursor(FALSE);
        ShowCursor(TRUE);
    }
    SetCursor(previous);
    SetCursorMadeHookForTesting({});
    EXPECT_EQ(made, 0);
}

} // namespace
