// The asset makers: the asset manager chooses an asset's kind by its file's extension, and the
// kinds live in higher subsystems (textures, animated textures, sounds, compiled scripts, model
// containers, font files). Each kind's subsystem registers its maker here at start-up; an
// extension whose kind has no maker yet makes nothing.
#pragma once

#include <functional>
#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// The kinds that the asset manager can make from a file name, with their extensions:
// jpg, png, jp2, pvr: textures; xml, anm: animated textures; ogg, spx: sounds; lua: compiled
// script code; p3d, dae: model containers; ttf, otf: the bytes of a font file, read ahead of the
// faces that open it. Every other extension makes nothing.
enum class TAssetKind {
    kTexture,
    kAnimatedTexture,
    kSound,
    kScriptCode,
    kContainer,
    kFontFile,
};

// Makes (or finds) the asset of a file: given the lower-cased file name followed by the name's
// flags part ("images/door.png?alpha"); null when nothing could be made.
using TAssetMaker = std::function<std::shared_ptr<TAsset>(const TString& fileAndFlags)>;
// Finds an object (model, mesh, camera, animation) inside a model container by the object's own
// name (without the angle brackets); null when the container holds none of that name.
using TContainerObjectFinder =
    std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& container, const TString& objectName)>;

// Installs (replacing) or, with an empty function, removes the maker of a kind. Any thread.
void RegisterAssetMaker(TAssetKind kind, TAssetMaker maker);
// Installs (replacing) or removes the container object lookup.
void RegisterContainerObjectFinder(TContainerObjectFinder finder);

// The kind of an extension (lower case, without the dot); false for an extension no kind takes.
bool AssetKindOfExtension(const TString& extension, TAssetKind& kind);
// The name of the kind's maker, for messages ("TTexture::Get").
const char* AssetMakerName(TAssetKind kind);
// The registered maker of the kind; empty when none is registered.
TAssetMaker GetAssetMaker(TAssetKind kind);
TContainerObjectFinder GetContainerObjectFinder();

} // namespace LF50
