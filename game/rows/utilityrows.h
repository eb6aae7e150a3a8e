// The game window's utility rows: the screenshot, the file copy, the progress bar, the item's
// HUD size and image scrolling, the movie rows and the progress queries. A missing window, or one of another
// class than the row needs, changes nothing and gives the neutral answer, silently.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

class TGame;

// An empty screenshot name stands for the first of "desktop:screenshot_1.jpg",
// "desktop:screenshot_2.jpg", ... that is not there yet: each snapshot a player takes is kept.
constexpr const char* kScreenshotNamePattern = "desktop:screenshot_%d.jpg";
// The name an empty screenshot name stands for now.
LF50::TString NextScreenshotName();

// Draws the modal stack into a new screen-sized render target, which becomes the game's
// screenshot texture once drawing into it has begun, and saves it as .jpg or .png by the name.
// False when the target cannot be made or begun, or the file is not saved (logged).
bool TakeGameScreenshot(TGame& game, const LF50::TString& file);

void RowGetScreenShot(TGame& game, LF50::TString file);
// Copies one logical file into another; a source that cannot be read whole leaves the
// destination untouched.
void RowCopyPFile(TGame& game, LF50::TString source, LF50::TString destination);
void RowSetProgress(TGame& game, LF50::TString path, float value);
float RowGetHudWidth(TGame& game, LF50::TString path);
float RowGetHudHeight(TGame& game, LF50::TString path);
void RowScrollMapping(TGame& game, LF50::TString name, float x, float y);
float RowGetGameProgress(TGame& game, LF50::TString name);
float RowGetLoadingProgress(TGame& game);
// The movie window of that item path plays the movie; nothing for an empty name or while a movie
// is open (it keeps playing).
void RowVideoPlay(TGame& game, LF50::TString path, LF50::TString movie, bool stretch);
// Loops the movie window's movie and sound track from now on; nothing when unchanged.
void RowVideoSetLoop(TGame& game, LF50::TString path, bool loop);
void RowStart3DAnimation(TGame& game, LF50::TString first, LF50::TString second, int32_t value);
