// The game's own particle functions, which effect scripts call like the engine's:
//   fSin(v), fCos(v)          each component's sine or cosine (radians), any size
//   fVec2XGreater(v, t)       1 when v.x > t, else 0; v of 2 floats, t of 1; likewise
//   fVec2XLess, fVec2YGreater, fVec2YLess (strict: a NaN on either side gives 0)
//   fConditionVal(c, a, b)    a when c is not 0 (NaN counts as not 0), else b; a and b of one size
// Arguments of the wrong count or size stop the stream for that particle, silently.
//
// Depends on: the engine's particle system. Evaluation allocates nothing.
#pragma once

namespace LF50 {
class TLuaParticleSystem;
} // namespace LF50

// Makes the functions above known to the system's compiler and script; before its spec loads.
void RegisterGameParticleFunctions(LF50::TLuaParticleSystem& system);
