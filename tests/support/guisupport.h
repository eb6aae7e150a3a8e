// Window-system fixtures: a window manager with its links recorded, a root screen, a plain Lua
// state for descriptions, and a window that records the handler calls it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tluatable.h"

namespace WispTest {

// Appends "name:event" lines to a shared journal and answers what it is told to.
class TProbeWindow : public LF50::TWindow {
public:
    TProbeWindow(std::vector<std::string>* journal, std::string label) : mJournal(journal), mLabel(std::move(label)) { }

    bool OnMouseDown(const LF50::TPoint& p) override { return Note("down", p, mTakeDown); }
    bool OnMouseUp(const LF50::TPoint& p) override { return Note("up", p, mTakeUp); }
    bool OnMouseMove(const LF50::TPoint& p) override { return Note("move", p, mTakeMove); }
    bool OnMouseLeave() override;
    bool OnKeyDown(int8_t key, int32_t) override;
    bool OnChar(const LF50::TString& text) override;
    bool OnMessage(LF50::TMessage* message) override;
    void OnFocusGained(LF50::TWindow*) override { Log("focus"); }
    void OnModalPopped() override { Log("popped"); }
    void AllowFocus() { SetFlagsDirect(GetFlags() | kFlagFocusable); }

    bool mTakeDown = false;
    bool mTakeUp = false;
    bool mTakeMove = false;
    bool mTakeKeys = false;
    bool mTakeMessages = false;
    bool mUntrackOnLeave = false;
    // Runs inside the next handler call, once.
    std::function<void()> mDuring;

private:
    bool Note(const char* what, const LF50::TPoint& p, bool answer);
    void Log(const std::string& line) { mJournal->push_back(mLabel + ":" + line); }
    void RunDuring();

    std::vector<std::string>* mJournal;
    std::string mLabel;
};

// A manager with a root screen of 1024 x 768 and links that count quits and record shell
// opens. Windows made by Make are attached and initialised as the creator does.
class TGuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A probe window at rect under parent (the screen when null).
    TProbeWindow* Make(const std::string& label, const LF50::TRect& rect, LF50::TWindow* parent = nullptr);
    // A modal of the given size pushed on the stack.
    LF50::TModalWindow* Push(const std::string& name, const LF50::TRect& rect);
    void Event(int32_t kind, int32_t x = 0, int32_t y = 0, int32_t code = 0, int32_t modifiers = 0);
    // Points the window manager's string-table link at a table the test owns.
    void LinkStringTable(LF50::TStringTable* table);

    std::unique_ptr<LF50::TTaskList> mTasks;
    std::unique_ptr<LF50::TWindowManager> mManager;
    LF50::TScreen* mScreen = nullptr;
    int mQuits = 0;
    std::vector<std::string> mShellOpens;
    // What the shell's opening answers.
    bool mShellOpenSucceeds = true;
    std::vector<std::string> mJournal;
    // What the manager answers as the seconds of the current frame.
    float mFrameDelta = 0.0f;
};

// A plain Lua state whose descriptions are built by running Lua text.
class TDescriptionState {
public:
    TDescriptionState();
    ~TDescriptionState();
    TDescriptionState(const TDescriptionState&) = delete;
    TDescriptionState& operator=(const TDescriptionState&) = delete;
    void Run(const std::string& text);
    // A handle on the value of the Lua expression.
    std::unique_ptr<LF50::TLuaTable> Table(const std::string& expression);
    lua_State* State() const { return L; }

private:
    lua_State* L;
};

// Runs the two-phase creation on window under parent with the description; between the phases
// makes the window's children, when given.
void CreateWindowFrom(LF50::TWindow* window, LF50::TWindow* parent, LF50::TLuaTable* description,
                      const std::function<void()>& makeChildren = nullptr);

} // namespace WispTest
