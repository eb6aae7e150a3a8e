// Direct3D-9-shaped interfaces of our software device: the types, constants and objects the
// engine calls by their platform names.
#pragma once

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/d3d9_interfaces.h"
