// The scene saves that the saver's game window calls when it shows and hides scenes: an
// interface over the game's save code, so that the saver's own save format can take its place.
#pragma once

namespace LF50 {
class TWindow;
} // namespace LF50

class TGame;

namespace Saver {

class TSceneSaves {
public:
    virtual ~TSceneSaves() = default;
    // Applies what is kept of the scene as it is shown.
    virtual void LoadScene(::TGame& game, LF50::TWindow* scene) = 0;
    // Keeps the scene and the common record as it is hidden.
    virtual void SaveSceneAndCommon(::TGame& game, LF50::TWindow* scene) = 0;
};

class TSaverProgress;

// The saver's own form, through the show's progress storage (saverprogress.h).
class TSaverSceneSaves : public TSceneSaves {
public:
    explicit TSaverSceneSaves(TSaverProgress& progress) : mProgress(progress) { }
    void LoadScene(::TGame& game, LF50::TWindow* scene) override;
    void SaveSceneAndCommon(::TGame& game, LF50::TWindow* scene) override;

private:
    TSaverProgress& mProgress;
};

} // namespace Saver
