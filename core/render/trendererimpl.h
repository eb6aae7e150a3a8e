// TRendererImpl: the renderer's platform side, reachable process-wide for the view's device
// reset; TRendererImplWrapper<THandler> owns the one display handler it forwards to.
#pragma once

#include <memory>

namespace LF50 {

class TDx9DisplayHandler;

class TRendererImpl {
public:
    virtual ~TRendererImpl() = default;
};

template <class THandler>
class TRendererImplWrapper : public TRendererImpl {
public:
    TRendererImplWrapper() : mHandler(std::make_unique<THandler>()) { }

    THandler& GetHandler() const { return *mHandler; }

private:
    std::unique_ptr<THandler> mHandler;
};

using TDx9RendererImpl = TRendererImplWrapper<TDx9DisplayHandler>;

} // namespace LF50
