// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, one of them sliding, drawn through the
// renderer every frame.
#pragma once

#include "core/gui/tscreen.h"

class TSampleScreen : public LF50::TScreen {
public:
    void Draw() override;
};
