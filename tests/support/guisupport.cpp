// Window-system fixtures.
#include "tests/support/guisupport.h"

#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "core/script/tmessage.h"

using namespace LF50;

namespace WispTest {

bool TProbeWindow::Note(const char* what, const TPoint& p, bool answer)
{
    // A press at 10, 20 on window "a" is logged as "a:down@10,20". The line is written before the
    // action runs, so it comes ahead of anything the action logs. The answer was copied at the
    // call, so an action that changes mTakeDown affects only later presses.
    Log(std::string(what) + "@" + std::to_string(p.x) + "," + std::to_string(p.y));
    RunDuring();
    return answer;
}

void TProbeWindow::RunDuring()
{
    if (mDuring) {
        // The action is moved out and the member emptied before the call. A handler call nested
        // inside the action therefore does not run it again, and the action may set a new mDuring
        // for the next call.
        auto during = std::move(mDuring);
        mDuring = nullptr;
        during();
    }
}

bool TProbeWindow::OnMouseLeave()
{
    Log("leave");
    // Tracking is already off when the action runs.
    if (mUntrackOnLeave)
        SetMouseTracking(false);
    RunDuring();
    return false;
}

// Keys and characters are only logged; a waiting mDuring stays for the next mouse or message call.
// The key is logged as a number, so code 13 gives "key13".
bool TProbeWindow::OnKeyDown(int8_t key, int32_t)
{
    Log("key" + std::to_string(key));
    return mTakeKeys;
}

bool TProbeWindow::OnChar(const TString& text)
{
    Log(std::string("char ") + text.CStr());
    return mTakeKeys;
}

bool TProbeWindow::OnMessage(TMessage* message)
{
    Log("msg " + std::to_string(message->GetType()) + " " + message->GetName().CStr());
    RunDuring();
    // Read after the action, unlike the mouse answers: the action can still change this reply, but
    // must not delete the window.
    return mTakeMessages;
}

void TGuiTest::SetUp()
{
    mTasks = std::make_unique<TTaskList>();
    mManager = std::make_unique<TWindowManager>();
    TWindowManagerLinks links;
    // A plain pointer to the task list, which is why TearDown ends the manager before the list.
    links.mTaskList = mTasks.get();
    links.mQuit = [this] { ++mQuits; };
    links.mShellOpen = [this](const TString& target) {
        mShellOpens.push_back(target.CStr());
        return mShellOpenSucceeds;
    };
    links.mFrameDelta = [this] { return mFrameDelta; };
    mManager->SetLinks(std::move(links));
    mScreen = new TScreen();
    mManager->SetScreen(mScreen);
    mScreen->SetSize(1024, 768);
    TWindowManager::TakeSwallowCharacter();
}

void TGuiTest::TearDown()
{
    mManager.reset();
    mTasks.reset();
}

TProbeWindow* TGuiTest::Make(const std::string& label, const TRect& rect, TWindow* parent)
{
    auto* window = new TProbeWindow(&mJournal, label);
    window->SetName(label.c_str());
    // The position is set before the window is attached, the size only afterwards.
    window->SetPosition(rect.left, rect.top);
    (parent != nullptr ? parent : mScreen)->AddChild(window, true);
    window->SetSize(rect.GetWidth(), rect.GetHeight());
    return window;
}

TModalWindow* TGuiTest::Push(const std::string& name, const TRect& rect)
{
    auto* modal = new TModalWindow();
    modal->SetName(name.c_str());
    modal->SetPosition(rect.left, rect.top);
    modal->SetSize(rect.GetWidth(), rect.GetHeight());
    mManager->PushModal(modal);
    return modal;
}

void TGuiTest::Event(int32_t kind, int32_t x, int32_t y, int32_t code, int32_t modifiers)
{
    mManager->HandleEvent(TInputEvent(kind, code, x, y, modifiers));
}

TDescriptionState::TDescriptionState() : L(luaL_newstate())
{
    luaL_openlibs(L);
}

TDescriptionState::~TDescriptionState()
{
    lua_close(L);
}

void TDescriptionState::Run(const std::string& text)
{
    // An error is noted as a test failure and its message popped; the test goes on.
    if (luaL_dostring(L, text.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

std::unique_ptr<TLuaTable> TDescriptionState::Table(const std::string& expression)
{
    // The value passes through one global that each call overwrites. If the expression fails, the
    // global keeps its former value and the handle is made on that.
    Run("__value = " + expression);
    lua_getfield(L, LUA_GLOBALSINDEX, "__value");
    return std::make_unique<TLuaTable>(L);
}

void CreateWindowFrom(TWindow* window, TWindow* parent, TLuaTable* description,
                      const std::function<void()>& makeChildren)
{
    TWindowStyle style(description);
    // Both flags are set before the window is attached, so it joins its parent marked as not yet
    // initialised. Init runs before the children are made and PostChildrenInit after them, so the
    // second phase can rely on the children.
    window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
    if (parent != nullptr)
        parent->AddChild(window, true);
    window->Init(style);
    if (makeChildren)
        makeChildren();
    window->PostChildrenInit(style);
}

void TGuiTest::LinkStringTable(TStringTable* table)
{
    // Starts from a copy of the present links, so the quit, shell and frame links from SetUp stay.
    // The table is held by plain pointer and must live as long as the manager may ask for it.
    TWindowManagerLinks links = mManager->GetLinks();
    links.mStringTables = [table] { return table; };
    mManager->SetLinks(links);
}

} // namespace WispTest
