// The game's Lua functions of the 3D quad windows: StartAniQuad, SetQuadImage and
// RenderItemToQuad. Each finds its quad by name under the screen window.
#pragma once

struct lua_State;

// StartAniQuad(quad) -> boolean: the quad's corner animation restarts; false for other windows.
int LuaStartAniQuad(lua_State* L);
// SetQuadImage(quad, image, reverse) -> boolean: the picture, then the rewind to the start
// corners (swapped when reverse); false for other windows.
int LuaSetQuadImage(lua_State* L);
// RenderItemToQuad(quad, item) -> boolean: the scene item drawn into the quad's picture; true for
// any quad, false for other windows.
int LuaRenderItemToQuad(lua_State* L);
