// The engine's asset makers, registered by its start-up: the asset manager makes an asset by its
// file's extension, and the kinds live in the layers above it.
#pragma once

namespace LF50 {

// Registers the maker of every asset kind: textures and animated textures (core/render), sounds
// (core/media), compiled script code (core/script), model containers with their object lookup
// (core/model) and font files' bytes (core/gui). The engine core's Create calls it; a test that
// makes assets by file name without the engine core calls it too. Again is harmless. Main
// thread, before any asset is made.
void InstallEngineAssetMakers();

} // namespace LF50
