// The game window's rows of the 3D items: model position, scale and rotation. Angles arrive in
// degrees. A missing window, or one that is no 3D item, changes nothing; the getters then
// answer {0, 0, 0}.
#pragma once

#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"

class TGame;

namespace LF50 {
class TLuaTable;
}

LF50::TVec3 RowItem3DGetModelPosition(TGame& game, LF50::TString path);
// The table's "x", "y" and "z" replace those components; an absent field keeps its component.
void RowItem3DSetModelPosition(TGame& game, LF50::TString path, LF50::TLuaTable* table);
LF50::TVec3 RowItem3DGetScale(TGame& game, LF50::TString path);
void RowItem3DSetScale(TGame& game, LF50::TString path, float scale);
void RowItem3DSetScaleVector(TGame& game, LF50::TString path, LF50::TVec3 scale);
// Rotate: the rotation times the turn; SetRotation: the same from the identity. A zero axis
// turns nothing.
void RowItem3DRotateAxis(TGame& game, LF50::TString path, LF50::TVec3 axis, float degrees);
void RowItem3DRotateX(TGame& game, LF50::TString path, float degrees);
void RowItem3DRotateY(TGame& game, LF50::TString path, float degrees);
void RowItem3DRotateZ(TGame& game, LF50::TString path, float degrees);
void RowItem3DSetRotationAxis(TGame& game, LF50::TString path, LF50::TVec3 axis, float degrees);
void RowItem3DSetRotationX(TGame& game, LF50::TString path, float degrees);
void RowItem3DSetRotationY(TGame& game, LF50::TString path, float degrees);
void RowItem3DSetRotationZ(TGame& game, LF50::TString path, float degrees);
