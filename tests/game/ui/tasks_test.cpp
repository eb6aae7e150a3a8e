// The task list and its HUD windows, driven through the GameTask_ functions of the window script:
// the stack of task windows made by the template, completion, clearing, the record (whole and
// damaged) and which list window listens.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/script/tstringtable.h"
#include "game/base/tbuffer.h"
#include "game/ui/tgametasks.h"
#include "game/ui/ttasklistwindow.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Each row pairs a key with the text shown for it. Tasks are added by key, which lets the tests
// tell the stored key from the text in the window. The text of task_long has 54 characters, so at
// 20 glyphs a line it needs at least three lines.
const char* const kTaskStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Tasks\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">task_lamp</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Light the lantern</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">task_cellar</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Open the cellar</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">task_long</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Find the key that the miller hid under the third stone</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// The tests call the GameTask_ functions from Lua. These change the task manager's list, and the
// manager reports to the one list window that listens, which makes or removes task windows through
// the Lua template. Results are read from both ends: the manager's tasks, and the names, positions
// and texts of the windows. The manager is a singleton, so its list is emptied before and after
// each test.
class TasksTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WriteAsset("fonts/fixed~20.fnt", FixedFontText(20, 6, AsciiCodePoints()));
        WriteAsset("strings.xml", kTaskStrings);
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        mFonts = std::make_unique<TFontRegistry>();
        mFonts->ScanFontFolder();
        // The table is linked by address, so mStrings has to live as long as windows look up their
        // texts.
        LinkStringTable(&mStrings);
        WispTest::RegisterProgramWindowTypes(*mManager, {"TaskListWindow", "TaskWindow"});
        ClearGameTaskList(Tasks());
        // Each task window is as high as TaskHeight says when it is made; its text window is 120
        // wide (20 glyphs of the fixed font).
        ASSERT_EQ(Eval("TaskHeight = 30 "
                       "function TaskTemplate() MakeDialog { TaskWindow { x = 0, y = 0, w = 200, h = TaskHeight, "
                       "Text { name = 'task_text', x = 0, y = 0, w = 120, h = 20, font = { 'fonts/fixed', 20 }, "
                       "label = '#' } } } end"),
                  "");
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the fonts and the string table still exist; the
        // fonts and glyph pages are released last.
        TGameTest::TearDown();
        ClearGameTaskList(Tasks());
        mFonts.reset();
        ReleaseGlyphPages();
    }

    TGameTaskManager& Tasks() { return TGameTaskManager::Instance(); }
    // Passing an empty keys string makes a list window without a template. Returns null when no
    // window has the name or when it is of another class.
    TTaskListWindow* MakeList(const std::string& name, const std::string& keys = "templateFunction = TaskTemplate")
    {
        EXPECT_EQ(Eval("MakeDialog { TaskListWindow { name = '" + name + "', x = 10, y = 10, w = 200, h = 400, " +
                       keys + " } }"),
                  "");
        TWindow* found = mScreen->FindByName(name.c_str());
        return found != nullptr && found->IsKindOf(TTaskListWindow::GetClassId()) ? static_cast<TTaskListWindow*>(found)
                                                                                  : nullptr;
    }
    // "name@y" of each task window in display order.
    std::vector<std::string> Stack(const TTaskListWindow* list)
    {
        std::vector<std::string> stack;
        // The positions are relative to the list window: it stands at y = 10, yet the first task
        // is at 0.
        for (const TTaskWindow* window : list->GetTaskWindows())
            stack.push_back(std::string(window->GetName().CStr()) + "@" + std::to_string(window->GetRect().top));
        return stack;
    }
    std::string TextOf(const TTaskWindow* window)
    {
        // The marker keeps a task window without a text child apart from one whose text is empty.
        return window->GetTextWindow() != nullptr ? window->GetTextWindow()->GetText().CStr() : "(none)";
    }

    TStringTable mStrings;
    std::unique_ptr<TFontRegistry> mFonts;
};

TEST_F(TasksTest, TaskWindowsStackWithoutGapsAndCompletedOnesLeave)
{
    ASSERT_NE(MakeGame(), nullptr);
    TTaskListWindow* list = MakeList("tasks");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Tasks().GetListener(), list);
    // TaskHeight is read each time the template runs, so the three windows are 30, 45 and 30 high
    // and their tops come to 0, 30 and 30 + 45 = 75.
    EXPECT_EQ(Eval("GameTask_Add('a', 'task_lamp') TaskHeight = 45 GameTask_Add('b', 'task_cellar') "
                   "TaskHeight = 30 GameTask_Add('c', 'task_lamp')"),
              "");
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_a@0", "taskwindow_b@30", "taskwindow_c@75"}));
    EXPECT_EQ(TextOf(list->GetTaskWindows()[1]), "Open the cellar");
    EXPECT_EQ(list->GetWidth(), 200) << "the list window keeps its size";

    // Taken before the task is completed, because the list window no longer holds this window
    // afterwards.
    TWindow* second = list->GetTaskWindows()[1];
    EXPECT_EQ(Eval("GameTask_SetCompleted('b')"), "");
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_a@0", "taskwindow_c@30"}));
    EXPECT_FALSE(list->HasChild(second));
    // The window leaves the list at once but is destroyed later, so the pointer may be used here
    // and no longer after the Frame below.
    EXPECT_TRUE(mManager->IsPendingDestroy(second));
    // Completed again, or a name no task has: the list stays as it is.
    EXPECT_EQ(Eval("GameTask_SetCompleted('b') GameTask_SetCompleted('zz')"), "");
    Frame();
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_a@0", "taskwindow_c@30"}));
    EXPECT_EQ(list->GetChildren().size(), 2u);
    ASSERT_NE(Tasks().Find("b"), nullptr);
    // Completing a task removes only its window; the task stays in the manager's list with its
    // flag set.
    EXPECT_TRUE(Tasks().Find("b")->mCompleted);
}

TEST_F(TasksTest, ASecondAddOfANameKeepsTheFirstLabel)
{
    ASSERT_NE(MakeGame(), nullptr);
    TTaskListWindow* list = MakeList("tasks");
    EXPECT_EQ(Eval("GameTask_Add('a', 'task_lamp') GameTask_Add('a', 'task_cellar')"), "");
    ASSERT_EQ(Tasks().GetTasks().size(), 1u);
    // The task stores the key, not the text; the lookup happens when the window is made.
    EXPECT_STREQ(Tasks().GetTasks().front().mText.CStr(), "task_lamp");
    ASSERT_EQ(list->GetTaskWindows().size(), 1u);
    EXPECT_EQ(TextOf(list->GetTaskWindows()[0]), "Light the lantern");
}

TEST_F(TasksTest, ClearingRemovesEveryWindowAndTheNextAddStartsAtTheTop)
{
    ASSERT_NE(MakeGame(), nullptr);
    TTaskListWindow* list = MakeList("tasks");
    EXPECT_EQ(Eval("GameTask_Add('a', 'task_lamp') GameTask_Add('b', 'task_cellar') GameTask_ClearTasks()"), "");
    EXPECT_TRUE(Tasks().GetTasks().empty());
    EXPECT_TRUE(list->GetTaskWindows().empty());
    EXPECT_TRUE(list->GetChildren().empty());
    Frame();
    EXPECT_EQ(Eval("GameTask_Add('c', 'task_lamp')"), "");
    // The top comes from the windows present now, so after a clear the stack begins at 0 again and
    // not below the removed ones.
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_c@0"}));
}

TEST_F(TasksTest, ALongTextGrowsItsWindowAndPushesTheNextDown)
{
    ASSERT_NE(MakeGame(), nullptr);
    TTaskListWindow* list = MakeList("tasks");
    EXPECT_EQ(Eval("GameTask_Add('short', 'task_cellar') GameTask_Add('long', 'task_long') "
                   "GameTask_Add('next', 'task_lamp')"),
              "");
    ASSERT_EQ(list->GetTaskWindows().size(), 3u);
    const TTaskWindow* shortWindow = list->GetTaskWindows()[0];
    const TTaskWindow* longWindow = list->GetTaskWindows()[1];
    // The text windows take the size of their laid-out text.
    for (const TTaskWindow* window : list->GetTaskWindows()) {
        const TText* text = window->GetTextWindow();
        ASSERT_NE(text, nullptr);
        const TRect bounds = text->GetTextGraphic()->GetBounds(1.0f);
        EXPECT_EQ(text->GetWidth(), bounds.right - bounds.left);
        EXPECT_EQ(text->GetHeight(), bounds.bottom - bounds.top);
    }
    // The short text fits: its window keeps its described size.
    EXPECT_EQ(shortWindow->GetHeight(), 30);
    EXPECT_EQ(shortWindow->GetWidth(), 200);
    // "Open the cellar" has 15 glyphs of 6 pixels, about 90 pixels, so the text window shrinks
    // below its described 120.
    EXPECT_LT(shortWindow->GetTextWindow()->GetWidth(), 120);
    // The long one wraps over lines of 20 pixels: its window grows to hold them, never narrower.
    const int32_t longHeight = longWindow->GetTextWindow()->GetHeight();
    // 54 characters at 20 to a line fill at least three lines, 3 x 20 = 60 pixels.
    EXPECT_GE(longHeight, 60);
    EXPECT_EQ(longHeight % 20, 0);
    // The described height of 30 is only a minimum: the window takes the text's height once that
    // is larger, while the width stays at 200.
    EXPECT_EQ(longWindow->GetHeight(), longHeight);
    EXPECT_EQ(longWindow->GetWidth(), 200);
    EXPECT_EQ(Stack(list),
              (std::vector<std::string>{"taskwindow_short@0", "taskwindow_long@30",
                                        "taskwindow_next@" + std::to_string(30 + longHeight)}));
}

TEST_F(TasksTest, ALoadBuildsTheOpenTasksInSavedOrder)
{
    ASSERT_NE(MakeGame(), nullptr);
    EXPECT_EQ(Eval("GameTask_Add('x', 'task_lamp') GameTask_Add('y', 'task_cellar') GameTask_Add('z', 'task_cellar') "
                   "GameTask_SetCompleted('y')"),
              "");
    TBuffer saved;
    Tasks().Serialize(saved);

    TTaskListWindow* list = MakeList("tasks");
    EXPECT_EQ(Eval("GameTask_ClearTasks()"), "");
    // The load empties the list silently, then reads the record.
    EXPECT_EQ(Eval("GameTask_Add('old', 'task_lamp')"), "");
    // Unlike GameTask_ClearTasks, this does not tell the listener, so the window of "old" stays
    // without a task behind it.
    ClearGameTaskList(Tasks());
    EXPECT_EQ(list->GetTaskWindows().size(), 1u) << "a silent clear leaves the windows";
    // Writing leaves the position at the end of the buffer; reading has to start from the front.
    saved.SetPosition(0);
    ASSERT_TRUE(Tasks().Deserialize(saved));
    ASSERT_EQ(Tasks().GetTasks().size(), 3u);
    EXPECT_TRUE(Tasks().Find("y")->mCompleted);
    // The loaded windows go below the one left over, at 30 and 60. The completed "y" is loaded but
    // gets no window and leaves no gap.
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_old@0", "taskwindow_x@30", "taskwindow_z@60"}));

    // A list window made while the list holds tasks shows the open ones at once.
    TTaskListWindow* fresh = MakeList("fresh");
    // This window is built from the tasks alone, so "old", which has no task any more, does not
    // appear.
    EXPECT_EQ(Stack(fresh), (std::vector<std::string>{"taskwindow_x@0", "taskwindow_z@30"}));
    EXPECT_EQ(TextOf(fresh->GetTaskWindows()[1]), "Open the cellar");
}

TEST_F(TasksTest, DamagedRecordsLoadNoTask)
{
    ASSERT_NE(MakeGame(), nullptr);
    EXPECT_EQ(Eval("GameTask_Add('x', 'task_lamp') GameTask_Add('y', 'task_cellar') GameTask_SetCompleted('y')"), "");
    TBuffer saved;
    Tasks().Serialize(saved);
    std::vector<uint8_t> bytes(saved.GetData(), saved.GetData() + saved.GetSize());
    ClearGameTaskList(Tasks());
    // Listens during the loads, so a task reported before the damage was noticed would show up as
    // a window.
    TTaskListWindow* list = MakeList("tasks");

    std::vector<std::vector<uint8_t>> damaged;
    // Every shorter length is tried, from an empty record to one that lacks only its last byte.
    // Some of these still hold the first task whole, and even that one must not be loaded.
    for (size_t size = 0; size < bytes.size(); ++size)
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    // The record begins with its task count, here 2. The values overwrite it with a negative
    // count, one task more than the data holds, and the largest 32-bit value.
    for (int32_t count : {-1, 3, 0x7FFFFFFF}) {
        damaged.push_back(bytes);
        std::memcpy(damaged.back().data(), &count, 4);
    }
    for (const std::vector<uint8_t>& record : damaged) {
        SCOPED_TRACE(record.size());
        TBuffer buffer;
        buffer.Assign(record.data(), static_cast<int32_t>(record.size()));
        TLogCapture log;
        EXPECT_FALSE(Tasks().Deserialize(buffer));
        EXPECT_TRUE(log.Contains("[TGameTaskManager::Deserialize] Damaged task record: no task loaded."));
        EXPECT_TRUE(Tasks().GetTasks().empty());
        EXPECT_TRUE(list->GetTaskWindows().empty());
    }
}

TEST_F(TasksTest, TheListenerIsTheLiveListWindow)
{
    // Before the game controller exists no list window becomes the listener.
    TTaskListWindow* early = MakeList("early");
    ASSERT_NE(early, nullptr);
    // The window itself is made all the same; it just does not become the listener, nor does it
    // later when the game is made.
    EXPECT_EQ(Tasks().GetListener(), nullptr);
    ASSERT_NE(MakeGame(), nullptr);

    // Two list windows, the second listening; destroyed in either order, the listener is
    // cleared only when its own window goes.
    for (bool newerFirst : {false, true}) {
        SCOPED_TRACE(newerFirst ? "newer first" : "older first");
        TTaskListWindow* older = MakeList("older");
        TTaskListWindow* newer = MakeList("newer");
        // The window made last takes over as listener, even while the older one is still there.
        EXPECT_EQ(Tasks().GetListener(), newer);
        mManager->SafeDestroyWindow(newerFirst ? newer : older);
        Frame();
        // When the listening window goes first, the role does not pass back to the older one; the
        // manager is left without a listener. When the older one goes first, nothing changes.
        EXPECT_EQ(Tasks().GetListener(), newerFirst ? nullptr : newer);
        mManager->SafeDestroyWindow(newerFirst ? older : newer);
        Frame();
        EXPECT_EQ(Tasks().GetListener(), nullptr);
    }
    // Reports without a listener change only the list.
    EXPECT_EQ(Eval("GameTask_Add('a', 'task_lamp') GameTask_SetCompleted('a') GameTask_ClearTasks()"), "");
    EXPECT_TRUE(Tasks().GetTasks().empty());
}

TEST_F(TasksTest, ATemplateThatMakesNoTaskWindowLeavesTheTaskForTheNextRebuild)
{
    ASSERT_NE(MakeGame(), nullptr);
    // OddTemplate looks up Makes and TaskTemplate at each call, so the test can change what the
    // template makes without building a new list window.
    EXPECT_EQ(Eval("Makes = 'nothing' "
                   "function OddTemplate() "
                   "  if Makes == 'window' then MakeDialog { Window { name = 'plain', w = 10, h = 10 } } "
                   "  elseif Makes == 'task' then TaskTemplate() end "
                   "end"),
              "");
    // Without a template no window can be made.
    TTaskListWindow* bare = MakeList("bare", "");
    // The task is kept although its window could not be made, which is why the list window made
    // next tries again for it.
    EXPECT_EQ(Eval("GameTask_Add('a', 'task_lamp')"), "");
    EXPECT_TRUE(bare->GetTaskWindows().empty());
    EXPECT_TRUE(bare->GetChildren().empty());
    // Made while Makes is 'nothing': the template runs for the open task "a", makes no window, and
    // the list stays empty.
    TTaskListWindow* list = MakeList("tasks", "templateFunction = OddTemplate");
    EXPECT_TRUE(list->GetTaskWindows().empty());
    EXPECT_EQ(Eval("Makes = 'window' GameTask_Add('b', 'task_lamp')"), "");
    EXPECT_TRUE(list->GetTaskWindows().empty());
    EXPECT_EQ(list->GetChildren().size(), 1u) << "a window of another class stays a child";

    // A task window without its text child keeps its size and shows nothing.
    EXPECT_EQ(Eval("Makes = 'task' TaskTemplate = function() MakeDialog { TaskWindow { w = 50, h = 25 } } end"), "");
    // Both tasks are still open, so the rebuild makes the windows that failed before. Each is 25
    // high, which puts the second at 25, and the plain window does not count in the stack.
    list->Rebuild();
    EXPECT_EQ(Stack(list), (std::vector<std::string>{"taskwindow_a@0", "taskwindow_b@25"}));
    EXPECT_EQ(TextOf(list->GetTaskWindows()[0]), "(none)");
    EXPECT_EQ(list->GetTaskWindows()[0]->GetHeight(), 25);
}

} // namespace
