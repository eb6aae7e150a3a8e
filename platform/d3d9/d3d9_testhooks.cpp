// Test hooks of the software device.
#include "platform/d3d9/d3d9_testhooks.h"

#include "platform/d3d9/d3d9_device.h"

void WispD3D9ForceDeviceLost(IDirect3DDevice9* device, unsigned lostAnswers)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->ForceLost(lostAnswers);
}
