// Batched draws of the software device: triangle lists of several windows in one call, each
// run with the transforms, viewport and scissor rectangle it was batched under, so that a change
// of those between windows no longer costs a draw of its own (IDirect3DDevice9::WispDrawRunsUP).
#pragma once

#include "platform/d3d9/d3d9_types.h"

// One run: primitiveCount triangle-list triangles from vertex firstVertex on.
struct WispD3D9DrawRun {
    UINT firstVertex;
    UINT primitiveCount;
    D3DMATRIX world, view, projection;
    D3DVIEWPORT9 viewport;
    RECT scissor; // used while the scissor test is on, as SetScissorRect's
};
