// The task list window and the task window.
#include "game/ui/ttasklistwindow.h"

#include <algorithm>
#include <new>

#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/script/tluafunction.h"
#include "game/base/gametext.h"
#include "game/base/windowlookup.h"

using namespace LF50;

// --- TTaskWindow ---

TWindow* TTaskWindow::Create()
{
    // With nothrow, running out of memory gives null instead of an exception.
    return new (std::nothrow) TTaskWindow();
}

LF50_DEFINE_WINDOW_CLASS(TTaskWindow, TWindowRGBA)

void TTaskWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    TWindow* found = FindByName("task_text");
    // The task window does not control how long its text window lives, so the plain pointer is
    // paired with the text window's alive handle. With no such child the handle stays empty.
    mText = WindowAs<TText>(found);
    mTextAlive = mText != nullptr ? mText->GetAliveHandle() : std::weak_ptr<const bool>();
}

TText* TTaskWindow::GetTextWindow() const
{
    // mText is handed out only while the handle still locks and its flag is true, so a destroyed
    // text window gives null and mText is never dereferenced here.
    const std::shared_ptr<const bool> alive = mTextAlive.lock();
    return alive != nullptr && *alive ? mText : nullptr;
}

void TTaskWindow::SetText(const TString& text)
{
    TText* textWindow = GetTextWindow();
    if (textWindow == nullptr)
        return;
    textWindow->SetText(text);
    if (const TTextGraphic* graphic = textWindow->GetTextGraphic()) {
        // The bounds are taken after SetText so that they belong to the new text. The size is
        // their extent, not their far edges: bounds from 2 to 102 give a width of 100.
        const TRect bounds = graphic->GetBounds(1.0f);
        textWindow->SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    }
    // The search starts from the window's own size, which is why it never shrinks: at 200 by 40, a
    // child reaching down to 60 makes it 200 by 60.
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest);
    SetSize(largest.mRight, largest.mBottom);
}

// --- TTaskListWindow ---

TWindow* TTaskListWindow::Create()
{
    return new (std::nothrow) TTaskListWindow();
}

LF50_DEFINE_WINDOW_CLASS(TTaskListWindow, TWindowRGBA)

TTaskListWindow::~TTaskListWindow()
{
    // The lists hold plain pointers, so clearing them destroys no window.
    mWindows.clear();
    mByName.clear();
    if (TGameTaskManager* manager = TGameTaskManager::Existing())
        manager->ForgetListener(this);
}

void TTaskListWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // The template must be read before Rebuild, because AddTaskWindow makes its windows with it.
    // Rebuild then shows the tasks that were open before this window became the listener.
    mTemplate = style.GetFunction("templateFunction");
    TGameTaskManager::Instance().SetListener(this);
    Rebuild();
}

bool TTaskListWindow::RemoveChild(TWindow* child)
{
    if (!TWindowRGBA::RemoveChild(child))
        return false;
    // The lists change only once the base has really removed the child.
    Forget(child);
    return true;
}

void TTaskListWindow::Forget(TWindow* window)
{
    mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
    // The map is keyed by task name, so the window has to be searched for by value. Forgetting a
    // window that is in neither list does nothing.
    for (auto entry = mByName.begin(); entry != mByName.end();) {
        if (entry->second == window)
            entry = mByName.erase(entry);
        else
            ++entry;
    }
}

void TTaskListWindow::OnTaskAdded(TGameTask* task)
{
    if (AddTaskWindow(task))
        Relayout();
}

void TTaskListWindow::OnTaskRemoved(TGameTask* task)
{
    if (RemoveTaskWindow(task))
        Relayout();
}

void TTaskListWindow::OnTasksCleared()
{
    mByName.clear();
    // The windows move to a local list first, so nothing that happens while they are removed can
    // disturb the loop. The base's RemoveChild is called directly since there is nothing left to
    // forget.
    const std::vector<TTaskWindow*> windows = std::move(mWindows);
    mWindows.clear();
    TWindowManager* manager = TWindowManager::Instance();
    for (TTaskWindow* window : windows) {
        TWindowRGBA::RemoveChild(window);
        if (manager != nullptr)
            manager->SafeDestroyWindow(window);
        else
            delete window;
    }
}

void TTaskListWindow::Rebuild()
{
    TGameTaskManager* manager = TGameTaskManager::Existing();
    if (manager == nullptr || manager->GetTasks().empty())
        return;
    // A copy: the template's scripts may change the list meanwhile.
    const std::list<TGameTask> tasks = manager->GetTasks();
    // The loop variable is a copy too, because AddTaskWindow takes a non-const pointer. That
    // pointer is good only for the call, so AddTaskWindow must not keep it.
    for (TGameTask task : tasks)
        AddTaskWindow(&task);
    Relayout();
}

bool TTaskListWindow::AddTaskWindow(TGameTask* task)
{
    if (task->mCompleted || mByName.find(task->mName) != mByName.end())
        return false;
    // The child count tells whether the template made anything: 2 before and 3 after means a new
    // child, 2 and 2 means none.
    const size_t before = GetChildren().size();
    TWindowScript* script = WindowScript();
    if (mTemplate != nullptr && script != nullptr) {
        std::vector<TWindow*>& parents = script->GetParentStack();
        // This window is the current parent while the template runs, so that what the script
        // creates lands here. It is popped only if it is still on top, which spares another
        // window's entry.
        parents.push_back(this);
        mTemplate->Call(0, 0);
        if (!parents.empty() && parents.back() == this)
            parents.pop_back();
    }
    if (GetChildren().size() <= before)
        return false;
    // This relies on a new child entering the child list at its front.
    auto* window = WindowAs<TTaskWindow>(GetChildren().front());
    if (window == nullptr)
        return false;
    window->SetName("taskwindow_" + task->mName);
    window->SetText(LookUpGameText(task->mText));
    mWindows.push_back(window);
    mByName[task->mName] = window;
    return true;
}

bool TTaskListWindow::RemoveTaskWindow(TGameTask* task)
{
    const auto found = mByName.find(task->mName);
    if (found == mByName.end())
        return false;
    // The pointer is copied out first, because RemoveChild erases the map entry and leaves the
    // iterator invalid. The Forget after it covers a window that was no longer a child.
    TTaskWindow* window = found->second;
    RemoveChild(window);
    Forget(window);
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SafeDestroyWindow(window);
    else
        delete window;
    return true;
}

void TTaskListWindow::Relayout()
{
    // Windows of heights 20, 30 and 25 land at y 0, 20 and 50.
    int32_t y = 0;
    for (TTaskWindow* window : mWindows) {
        window->SetPosition(0, y);
        y += window->GetHeight();
    }
}
