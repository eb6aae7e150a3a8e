// The built-in particle functions, by the command names that expression nodes carry.
#pragma once

#include <utility>
#include <vector>

#include "core/particles/particlefunction.h"

namespace LF50 {

using TParticleFactoryList = std::vector<std::pair<const char*, TParticleFactory>>;

// The operators that the library's metatables build nodes for ("add", "index", ...).
const TParticleFactoryList& ParticleOperatorFactories();
// The functions a spec calls by name ("fTimeScale", "fFade", ...), in registration order.
const TParticleFactoryList& ParticleNamedFactories();

} // namespace LF50
