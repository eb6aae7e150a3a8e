// Test hooks of the software device: states the real platform reaches by itself.
#pragma once

#include "platform/d3d9/d3d9_interfaces.h"

// Puts the device into the lost state, as when the display is taken away. The next
// lostAnswers calls of TestCooperativeLevel answer D3DERR_DEVICELOST, later ones
// D3DERR_DEVICENOTRESET, until a Reset succeeds; Present answers D3DERR_DEVICELOST meanwhile.
void WispD3D9ForceDeviceLost(IDirect3DDevice9* device, unsigned lostAnswers = 1);
