// Benchmarks' window system: a window manager with its task list, a 1024 x 768 screen and a
// window script, as the programs set them up.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"

class TBenchWindows {
public:
    TBenchWindows()
    {
        LF50::TWindowManagerLinks links;
        links.mTaskList = &mTasks;
        mManager->SetLinks(std::move(links));
        mScreen = new LF50::TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetSize(1024, 768);
        mScript = new LF50::TWindowScript();
        mManager->SetScript(mScript); // the task list owns it
    }
    // The manager goes before the task list that owns its script.
    virtual ~TBenchWindows() { mManager.reset(); }
    TBenchWindows(const TBenchWindows&) = delete;
    TBenchWindows& operator=(const TBenchWindows&) = delete;

    lua_State* State() const { return mScript->GetOwnLuaState(); }

protected:
    LF50::TTaskList mTasks;
    std::unique_ptr<LF50::TWindowManager> mManager = std::make_unique<LF50::TWindowManager>();
    LF50::TScreen* mScreen = nullptr;
    LF50::TWindowScript* mScript = nullptr;
};
