// The HUD's task windows: TTaskListWindow, the task list's listener, stacks one TTaskWindow per
// open task, each made by the description's Lua "templateFunction"; TTaskWindow shows a task's
// text in its "task_text" child and grows to hold it. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "game/ui/tgametasks.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TLuaFunction;
class TText;
} // namespace LF50

class TTaskWindow : public TWindowRGBA {
public:
    // Window type "TaskWindow".
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TTaskWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Finds the descendant text window "task_text".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // No save record on the saver's colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    // Its children draw; the window itself draws nothing.
    void Draw() override { }

    // Shows the text, sizes the text window to it and grows (never shrinks) the task window to
    // hold its children; nothing without a text window.
    void SetText(const LF50::TString& text);
    // Null when there is none or it was destroyed.
    LF50::TText* GetTextWindow() const;

private:
    LF50::TText* mText = nullptr;
    std::weak_ptr<const bool> mTextAlive;
};

class TTaskListWindow : public TWindowRGBA, public TGameTaskManager::TTaskListener {
public:
    // Window type "TaskListWindow".
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TTaskListWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL
    // Stops being the task list's listener.
    ~TTaskListWindow() override;

    // Reads "templateFunction", becomes the task list's listener and shows the open tasks.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // No save record on the saver's colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    // A task window leaving the list window, however it goes, leaves the lists too.
    bool RemoveChild(LF50::TWindow* child) override;

    void OnTaskCompleted(TGameTask* task) override { OnTaskRemoved(task); }
    void OnTaskAdded(TGameTask* task) override;
    void OnTaskRemoved(TGameTask* task) override;
    void OnTasksCleared() override;
    // Adds windows for the open tasks that have none; never removes one.
    void Rebuild() override;

    // Makes the task's window with the template; false for a completed task, one that has a
    // window already, or a template that made no task window.
    bool AddTaskWindow(TGameTask* task);
    // Removes and queues for destruction the task's window; false when it has none.
    bool RemoveTaskWindow(TGameTask* task);
    // Stacks the task windows from y = 0 down, without gaps, in the order they were added.
    void Relayout();

    const std::vector<TTaskWindow*>& GetTaskWindows() const { return mWindows; }

private:
    // Drops the window from the display list and the name map.
    void Forget(LF50::TWindow* window);

    std::unique_ptr<LF50::TLuaFunction> mTemplate;
    std::vector<TTaskWindow*> mWindows;
    std::map<LF50::TString, TTaskWindow*> mByName;
};
