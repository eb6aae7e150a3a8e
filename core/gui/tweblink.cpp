// The web-address test of links opened from windows.
#include "core/gui/tweblink.h"

namespace LF50 {

bool IsWebAddress(const TString& target)
{
    TString lower = target;
    lower.ToLower();
    return lower.Find("http://", 0, TString::kAnchored) == 0 || lower.Find("https://", 0, TString::kAnchored) == 0;
}

} // namespace LF50
