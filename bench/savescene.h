// The scene the save benchmarks write and lay back: 150 plain windows and 50 text windows (which
// keep their text), each named, at spread positions, in a modal window named "scene".
#pragma once

#include <cstddef>

#include "bench/benchwindows.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"

class TBenchSaveScene : public TBenchWindows {
public:
    static constexpr size_t kWindows = 200;

    TBenchSaveScene()
    {
        mScene = new LF50::TModalWindow();
        mScene->SetName("scene");
        mManager->PushModal(mScene);
        mManager->RunScriptWithParent(mScene, kDescription);
    }
    ~TBenchSaveScene() override { mManager.reset(); }

    size_t Windows() const { return mScene->GetChildren().size(); }

    LF50::TModalWindow* mScene = nullptr;

private:
    static constexpr const char* kDescription =
        "local list = {} "
        "for i = 1, 150 do "
        "  list[#list + 1] = Window{ name = 'spot' .. i; x = i % 1000; y = i % 700; w = 24; h = 24 } "
        "end "
        "for i = 1, 50 do "
        "  list[#list + 1] = Text{ name = 'label' .. i; x = i; y = i; w = 80; h = 20; label = 'label text ' .. i } "
        "end "
        "MakeDialog(list)";
};
