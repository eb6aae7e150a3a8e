// The game's display and shell policies and the installed ones.
#include "core/app/tshellpolicy.h"

#include "core/app/tapplication.h"

namespace LF50 {

namespace {

// Each installed policy sits in a function-local static that starts as the base class object, and
// the setters swap a null argument for a new one. The getters can therefore dereference without a
// check. Installing a policy destroys the previous one, so a reference from a getter lasts only
// until the next installation.
std::unique_ptr<TDisplayPolicy>& InstalledDisplayPolicy()
{
    static std::unique_ptr<TDisplayPolicy> policy = std::make_unique<TDisplayPolicy>();
    return policy;
}

std::unique_ptr<TShellPolicy>& InstalledShellPolicy()
{
    static std::unique_ptr<TShellPolicy> policy = std::make_unique<TShellPolicy>();
    return policy;
}

} // namespace

bool TDisplayPolicy::ShowsFullScreenInstead(const TDisplayMode&, int32_t, int32_t, int32_t frameWidth,
                                            int32_t frameHeight, const RECT& workArea) const
{
    // The comparison is strict, so an exact fit stays windowed: in a work area 1040 high, a frame
    // of 1040 fits and one of 1041 does not.
    return frameWidth > workArea.right - workArea.left || frameHeight > workArea.bottom - workArea.top;
}

bool TShellPolicy::HandleStateMessage(TApplication&, HWND, UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

void SetDisplayPolicy(std::unique_ptr<TDisplayPolicy> policy)
{
    InstalledDisplayPolicy() = policy ? std::move(policy) : std::make_unique<TDisplayPolicy>();
}

void SetShellPolicy(std::unique_ptr<TShellPolicy> policy)
{
    InstalledShellPolicy() = policy ? std::move(policy) : std::make_unique<TShellPolicy>();
}

const TDisplayPolicy& GetDisplayPolicy()
{
    return *InstalledDisplayPolicy();
}

TShellPolicy& GetShellPolicy()
{
    return *InstalledShellPolicy();
}

} // namespace LF50
