// The loader's hooks into the renderer and the view: process-wide pointers, read on the loader
// thread and on the main thread, so they are atomics.
#include "core/foundation/tloaderhooks.h"

#include <atomic>

namespace LF50 {

namespace {

std::atomic<TMutex*> gRendererLock{nullptr};
std::atomic<TRendererOptionQuery> gRendererOptionQuery{nullptr};
std::atomic<TLoaderThreadPrepare> gLoaderThreadPrepare{nullptr};
std::atomic<TLoaderThreadDone> gLoaderThreadDone{nullptr};

} // namespace

void SetRendererLock(TMutex* lock)
{
    gRendererLock.store(lock, std::memory_order_release);
}

TMutex* GetRendererLock()
{
    return gRendererLock.load(std::memory_order_acquire);
}

void SetRendererOptionQuery(TRendererOptionQuery query)
{
    gRendererOptionQuery.store(query, std::memory_order_release);
}

TString GetRendererOption(const TString& key)
{
    const TRendererOptionQuery query = gRendererOptionQuery.load(std::memory_order_acquire);
    return query != nullptr ? query(key) : TString();
}

void SetLoaderThreadHooks(TLoaderThreadPrepare prepare, TLoaderThreadDone done)
{
    gLoaderThreadPrepare.store(prepare, std::memory_order_release);
    gLoaderThreadDone.store(done, std::memory_order_release);
}

bool PrepareLoaderThread()
{
    const TLoaderThreadPrepare prepare = gLoaderThreadPrepare.load(std::memory_order_acquire);
    return prepare == nullptr || prepare();
}

void NotifyLoaderThreadDone()
{
    if (const TLoaderThreadDone done = gLoaderThreadDone.load(std::memory_order_acquire))
        done();
}

} // namespace LF50
