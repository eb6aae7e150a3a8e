// The installed platform services of the window script.
#include "core/gui/twindowscriptservices.h"

namespace LF50 {
namespace {

TWindowScriptServices& Services()
{
    static TWindowScriptServices services;
    return services;
}

} // namespace

void SetWindowScriptServices(TWindowScriptServices services)
{
    Services() = std::move(services);
}

const TWindowScriptServices& GetWindowScriptServices()
{
    return Services();
}

} // namespace LF50
