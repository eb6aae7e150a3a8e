// Test hooks of the software device: states the real platform reaches by itself.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_interfaces.h"

// Puts the device into the lost state, as when the display is taken away. The next
// lostAnswers calls of TestCooperativeLevel answer D3DERR_DEVICELOST, later ones
// D3DERR_DEVICENOTRESET, until a Reset succeeds; Present answers D3DERR_DEVICELOST meanwhile.
void WispD3D9ForceDeviceLost(IDirect3DDevice9* device, unsigned lostAnswers = 1);

// Gives the device a new worker pool: threads as WispD3D9SetDrawThreads takes them.
void WispD3D9SetDeviceDrawThreads(IDirect3DDevice9* device, unsigned threads);

// Sends every pixel of later draws through the device's one-pixel-at-a-time reference path,
// which the faster paths must match exactly.
void WispD3D9UseReferencePath(IDirect3DDevice9* device, bool on);

// Shares every draw large enough in extent among the device's workers, however little work it
// holds (on), or keeps draws with too little work to pay for the sharing on the calling thread
// (off, the default); tests of shared drawing use small targets.
void WispD3D9ShareDrawsOfAnyWork(IDirect3DDevice9* device, bool on);

// How many times the device made its back and depth buffers (at creation and at each Reset
// that succeeded); 0 for another device.
unsigned WispD3D9SwapChainsMade(IDirect3DDevice9* device);

// Called at each Present of the device with the back buffer it shows (A8R8G8B8 rows, pitch in
// pixels), on the presenting thread, before the window gets it; null stops the calls. changed is
// false when the picture is the one the last Present showed (no row of it was drawn since), so that
// a watch can skip looking at it. A benchmark tells from it when the picture a player sees changes.
using WispD3D9PresentWatch = void (*)(void* context, const uint32_t* pixels, int width, int height, int pitch,
                                      bool changed);
void WispD3D9SetPresentWatch(IDirect3DDevice9* device, WispD3D9PresentWatch watch, void* context);

// Draws only the rows of the back buffer whose clears and draws changed since the last Present
// (on, the default) or every row of every frame (off); the pixels are the same either way.
void WispD3D9RedrawChangedRowsOnly(IDirect3DDevice9* device, bool on);

// Rows of the back buffer that the device drew at its last Present (every row when it redrew the
// whole frame, 0 when nothing changed); 0 for another device.
unsigned WispD3D9RowsDrawnAtLastPresent(IDirect3DDevice9* device);

// Checks each Present that draws only the bands whose clears and draws changed: the whole frame is
// drawn from the same record into a scratch buffer as well and compared with the back buffer, and
// a pixel apart (an input the record's hashes leave out) is reported with its frame, band and
// position. Devices start with it on when the environment sets WISP_D3D9_CHECK_WHOLE_FRAME=1.
void WispD3D9CheckWholeFrame(IDirect3DDevice9* device, bool on);

// Called, on the presenting thread, with the log line of each fault the whole-frame check finds;
// null (the default) aborts the program.
using WispD3D9WholeFrameFault = void (*)(void* context, const char* message);
void WispD3D9SetWholeFrameFault(WispD3D9WholeFrameFault fault, void* context);

// Lets filtered rows take eight pixels at a time where the processor has 256-bit integer vectors
// (on, the default) or keeps every device of the process to the four-pixel steps that any
// processor takes (off), so that tests compare both with the reference path.
void WispD3D9AllowWideRows(bool on);
