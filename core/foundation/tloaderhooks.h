// What the loader needs of the renderer and the view, which live in higher layers: they install
// these hooks when they are made and clear them when they go. Until then the renderer lock is
// absent, every renderer option is the empty text and the view lets the loader thread run.
#pragma once

#include "core/foundation/tmutex.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// The renderer's lock, held by the main thread from the start to the end of a frame; an urgent
// load lets go of it while it waits. Null while no renderer exists. Any thread.
void SetRendererLock(TMutex* lock);
TMutex* GetRendererLock();

// Answers a renderer option by key ("gfxnull"); null uninstalls.
using TRendererOptionQuery = TString (*)(const TString& key);
void SetRendererOptionQuery(TRendererOptionQuery query);
// The renderer's answer, or the empty text while no renderer answers.
TString GetRendererOption(const TString& key);

// The view's preparation of the loader thread for device work (false: the thread must end at
// once) and its notice that the thread is done. Nulls uninstall.
using TLoaderThreadPrepare = bool (*)();
using TLoaderThreadDone = void (*)();
void SetLoaderThreadHooks(TLoaderThreadPrepare prepare, TLoaderThreadDone done);
// Called on the loader thread: true when no view hook says otherwise.
bool PrepareLoaderThread();
void NotifyLoaderThreadDone();

} // namespace LF50
