// Test hooks of the software device.
#include "platform/d3d9/d3d9_testhooks.h"

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/raster_rows_wide.h"

// The dynamic_cast yields null both for a null pointer and for a device of another implementation,
// so the call then does nothing. Each hook below that takes a device guards itself this way.
void WispD3D9ForceDeviceLost(IDirect3DDevice9* device, unsigned lostAnswers)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->ForceLost(lostAnswers);
}

void WispD3D9SetDeviceDrawThreads(IDirect3DDevice9* device, unsigned threads)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->SetDrawThreads(threads);
}

void WispD3D9UseReferencePath(IDirect3DDevice9* device, bool on)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->UseReferencePath(on);
}

void WispD3D9ShareDrawsOfAnyWork(IDirect3DDevice9* device, bool on)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->ShareDrawsOfAnyWork(on);
}

unsigned WispD3D9SwapChainsMade(IDirect3DDevice9* device)
{
    auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device);
    return soft != nullptr ? soft->SwapChainsMade() : 0;
}

void WispD3D9SetPresentWatch(IDirect3DDevice9* device, WispD3D9PresentWatch watch, void* context)
{
    // On a device of another kind the watch is dropped without notice, so a caller waiting for it
    // would never be called.
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->SetPresentWatch(watch, context);
}

void WispD3D9RedrawChangedRowsOnly(IDirect3DDevice9* device, bool on)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->RedrawChangedRowsOnly(on);
}

unsigned WispD3D9RowsDrawnAtLastPresent(IDirect3DDevice9* device)
{
    auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device);
    // A software device whose last Present drew no row answers 0 too, so 0 alone does not tell the
    // two cases apart.
    return soft != nullptr ? soft->RowsDrawnAtLastPresent() : 0;
}

void WispD3D9CheckWholeFrame(IDirect3DDevice9* device, bool on)
{
    if (auto* soft = dynamic_cast<D3D9Soft::TSoftDevice*>(device))
        soft->CheckWholeFrame(on);
}

void WispD3D9AllowWideRows(bool on)
{
    // There is no device to cast, because the setting holds for the whole process: a test that
    // turns it off has to turn it on again for the tests after it.
    D3D9Soft::AllowWideRows(on);
}
