// The scene items' shared image slot: one process-wide name and texture in front of the texture
// cache. Items ask for their picture every frame; most frames ask for the name the last one did.
// The game window clears the name when it is made, so no item of a new game takes a picture
// loaded before it, and releases the texture when it goes. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"

namespace LF50 {
class TTexture;
}

// The texture of path: the slot's when the slot holds that name, otherwise loaded and put in the
// slot. Null (and the slot left as it was) when nothing loads.
std::shared_ptr<LF50::TTexture> GetSharedItemImage(const LF50::TString& path);
// The name the slot answers for; empty after ClearSharedItemImageName.
const LF50::TString& GetSharedItemImageName();
// The texture the slot holds, null after ReleaseSharedItemImage.
const std::shared_ptr<LF50::TTexture>& GetSharedItemImageTexture();
// Forgets the slot's name, so no item reuses an image loaded before (a new game window).
void ClearSharedItemImageName();
// Lets go of the slot's texture and name: the game window that used them is going.
void ReleaseSharedItemImage();
