// The source of the script Lua key frames run in.
#include "core/render/tanimationscript.h"

namespace LF50 {

namespace {

std::function<TScript*()>& Source()
{
    static std::function<TScript*()> source;
    return source;
}

} // namespace

void SetAnimationScriptSource(std::function<TScript*()> source)
{
    Source() = std::move(source);
}

TScript* GetAnimationScript()
{
    const std::function<TScript*()>& source = Source();
    return source ? source() : nullptr;
}

} // namespace LF50
