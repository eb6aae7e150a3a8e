// The effect and hint rows of the game's Lua API (game/rows/fxrows.cpp): the hint effects, the
// sparkles, the opaque glitter, the ability effect and the item flash.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// A move of hint effect index (nothing past the end), or of effect 0.
void RowHintMoveFx(TGame& game, unsigned int index, float x1, float y1, float x2, float y2);
void RowMoveHintFx(TGame& game, float x1, float y1, float x2, float y2);
// The next sparkle choice in 15 s.
void RowUpdateSparklesDelay(TGame& game);
// Restarts the flash of the scene item of that name over seconds (the phase is not used).
void RowMorphItemTexture(TGame& game, LF50::TString name, float phase, float seconds);
// Rows handing over to the controller's own operations.
LF50::TString RowGetEnlargeToHint(TGame& game);
void RowHintSetFxCount(TGame& game, unsigned int count);
void RowHideHintFx(TGame& game);
void RowAnimateFxOpaque(TGame& game, LF50::TString name, float time);
void RowMoveAbilityFx(TGame& game, LF50::TString name, float x, float y, float time);
