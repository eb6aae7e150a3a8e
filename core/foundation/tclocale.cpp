// The "C" locale object and the per-thread switch to it.
#include "core/foundation/tclocale.h"

namespace LF50 {

locale_t CNumericLocale()
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

TCLocaleScope::TCLocaleScope()
    : mPrevious(static_cast<locale_t>(0))
{
    const locale_t cLocale = CNumericLocale();
    if (cLocale != static_cast<locale_t>(0))
        mPrevious = uselocale(cLocale);
}

TCLocaleScope::~TCLocaleScope()
{
    if (mPrevious != static_cast<locale_t>(0))
        uselocale(mPrevious);
}

} // namespace LF50
