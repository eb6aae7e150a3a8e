// TModalWindow: one layer of the modal stack. While it is the top modal it takes all input. It
// keeps the windows that track the mouse inside it, a task list and a clock for its windows'
// animations (paused while another modal covers it), the window that gets the keyboard focus,
// the set of children that cover it completely, and hot keys that press buttons.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "core/foundation/ttasklist.h"
#include "core/gui/twindow.h"

namespace LF50 {

class TClock;
class TTask;

class TModalWindow : public TWindow {
public:
    TModalWindow();
    ~TModalWindow() override;

    static ClassId GetClassId();
    const char* GetClassName() const override { return "TModalWindow"; }
    bool IsKindOf(ClassId id) const override;

    bool OnAttached() override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnChar(const TString& utf8) override;
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    void OnFocusGained(TWindow* previous) override;
    virtual void AddHotKey(const TString& hotKey, const TString& buttonName);

    TWindow* GetFocusWindow() const { return mFocusWindow; }
    // The window that gets the keys whenever this modal gets them; it takes them at once when
    // the modal holds them, or when the modal is the top one and nothing holds them or a window
    // outside every modal does (one taken out of its dialog).
    void SetFocusWindow(TWindow* window);
    // Drops the focus window when it is window (a window being destroyed).
    void ForgetFocusWindow(TWindow* window);

    // The tracking list, oldest first.
    void AddTrackedWindow(TWindow* window);
    void RemoveTrackedWindow(TWindow* window);
    bool IsTracked(const TWindow* window) const;
    const std::list<TWindow*>& GetTrackedWindows() const { return mTracked; }
    void ClearTrackingChanged() { mTrackingChanged = false; }

    void SetOpaqueChild(TWindow* window, bool covers);

    void RunTasks(int phase) { mTasks->Run(phase); }
    // Takes the task.
    void AddTask(TTask* task) { mTasks->Add(task); }
    const std::shared_ptr<TClock>& GetClock() const { return mClock; }

    // The canonical form of a hot-key text.
    static TString ParseHotKey(const TString& text);
    void FindHotKeyButton(const TString& buttonName);

private:
    std::list<TWindow*> mTracked;
    // Each tracked window's place in mTracked: windows leave the list in constant time.
    std::unordered_map<const TWindow*, std::list<TWindow*>::iterator> mTrackedEntries;
    bool mTrackingChanged = false;
    std::unique_ptr<TTaskList> mTasks;
    TWindow* mFocusWindow = nullptr;
    std::set<TWindow*> mOpaque;
    std::shared_ptr<TClock> mClock;
    std::map<TString, TString> mHotKeys;
};

} // namespace LF50
