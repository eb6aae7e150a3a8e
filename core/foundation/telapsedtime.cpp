// The engine's time base over timeGetTime, replaceable by the platform object and by tests.
#include "core/foundation/telapsedtime.h"

#include <utility>

#include "platform/win32/win32_timer.h"

namespace LF50 {

namespace {

std::function<int32_t()>& Source()
{
    static std::function<int32_t()> source;
    return source;
}

int32_t TimerSinceStart()
{
    static const DWORD start = timeGetTime();
    return static_cast<int32_t>(timeGetTime() - start);
}

} // namespace

int32_t GetElapsedTime()
{
    const auto& source = Source();
    return source ? source() : TimerSinceStart();
}

void SetElapsedTimeSource(std::function<int32_t()> source)
{
    Source() = std::move(source);
}

} // namespace LF50
