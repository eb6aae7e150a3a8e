// The "RVN" Lua functions of the publisher services.
#include "core/media/trvnlib.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "core/foundation/tlog.h"
#include "core/script/luabinding.h"
#include "core/script/luaconvert.h"
#include "core/script/luaenginefunctions.h"

namespace LF50 {

namespace {

// A Lua function name as a template argument.
template <size_t N>
struct TLuaName {
    // The count N includes the closing zero, so mText is a complete C string: "RVNStartAds" gives
    // N = 12. The constructor is implicit so that a bare literal can stand as a template argument,
    // and mText must stay public for the type to be allowed there.
    constexpr TLuaName(const char (&text)[N]) { std::copy_n(text, N, mText); }
    char mText[N];
};

// Calls the method on the live singleton: a text method takes the first Lua argument as text,
// a question answers a boolean. Without the singleton it logs and answers false or nothing.
template <TLuaName Name, auto Method>
int LuaCallRVN(lua_State* L)
{
    // A method without parameters cannot be invoked with an extra text, so this test alone
    // separates the two call forms.
    constexpr bool kTakesText = std::is_invocable_v<decltype(Method), TRVNLib*, const TString&>;
    using TResult = decltype([] {
        // The lambda is not run; it just carries a return type. The branch not taken is discarded,
        // so invoke_result_t is not formed for a call the method does not accept.
        if constexpr (kTakesText)
            return std::invoke_result_t<decltype(Method), TRVNLib*, const TString&>();
        else
            return std::invoke_result_t<decltype(Method), TRVNLib*>();
    }());
    // This case is tested first below and calls without arguments, so a bound method may take text
    // or return bool, but not both.
    constexpr bool kAnswers = std::is_same_v<TResult, bool>;
    // Instance() would make a missing singleton; Existing() can answer null, so a late script call
    // does not bring the services back.
    TRVNLib* lib = TRVNLib::Existing();
    if (lib == nullptr) {
        LogLine(TString::Format("[%s] No publisher services: the call does nothing.", Name.mText));
        if constexpr (kAnswers)
            lua_pushboolean(L, 0);
        // Lua reads this as the number of results on the stack, so it must match the push above: 1
        // with false pushed, 0 when nothing was.
        return kAnswers ? 1 : 0;
    }
    if constexpr (kAnswers) {
        lua_pushboolean(L, (lib->*Method)() ? 1 : 0);
        return 1;
    } else if constexpr (kTakesText) {
        (lib->*Method)(LuaToString(L, 1));
        return 0;
    } else {
        (lib->*Method)();
        return 0;
    }
}

struct TRVNFunction {
    const char* mName;
    lua_CFunction mFunction;
};

template <TLuaName Name, auto Method>
constexpr TRVNFunction Bind()
{
    // Each pair of name and method instantiates its own plain C function, so no upvalue has to
    // carry the target. The name lives in a template parameter object with static storage, so the
    // pointer stays valid after registration.
    return {Name.mText, &LuaCallRVN<Name, Method>};
}

} // namespace

void TRVNLib::RegisterLua(lua_State* L)
{
    // The call form follows from the method's signature: LogLevelStart receives its argument as
    // text, GetNewsletterSent pushes a boolean. A new service needs a method in TRVNLib and one
    // entry here.
    const TRVNFunction functions[] = {
        Bind<"RVNShowMoreGames", &TRVNLib::ShowMoreGames>(),
        Bind<"RVNRemoveMoreGames", &TRVNLib::RemoveMoreGames>(),
        Bind<"RVNShowSupport", &TRVNLib::ShowSupport>(),
        Bind<"RVNShowPrivacy", &TRVNLib::ShowPrivacy>(),
        Bind<"RVNShowTerms", &TRVNLib::ShowTerms>(),
        Bind<"RVNShowWebBrowser", &TRVNLib::ShowWebBrowser>(),
        Bind<"RVNRemoveWebBrowser", &TRVNLib::RemoveWebBrowser>(),
        Bind<"RVNDisplayNewsletter", &TRVNLib::DisplayNewsletter>(),
        Bind<"RVNGetNewsletterSent", &TRVNLib::GetNewsletterSent>(),
        Bind<"RVNCanShowTellAFriendButton", &TRVNLib::CanShowTellAFriendButton>(),
        Bind<"RVNDisplayTellAFriend", &TRVNLib::DisplayTellAFriend>(),
        Bind<"RVNStartAds", &TRVNLib::StartAds>(),
        Bind<"RVNStopAds", &TRVNLib::StopAds>(),
        Bind<"RVNShowRateDialog", &TRVNLib::ShowRateDialog>(),
        Bind<"RVNCanShowMainMenuRateButton", &TRVNLib::CanShowMainMenuRateButton>(),
        Bind<"RVNMainMenuRateApp", &TRVNLib::MainMenuRateApp>(),
        Bind<"RVNIsRVNAppInstalled", &TRVNLib::IsRVNAppInstalled>(),
        Bind<"RVNLaunchStrategyGuide", &TRVNLib::LaunchStrategyGuide>(),
        Bind<"RVNLaunchStoreWithApp", &TRVNLib::LaunchStoreWithApp>(),
        Bind<"RVNLogEvent", &TRVNLib::LogEvent>(),
        Bind<"RVNLogMainMenuShown", &TRVNLib::LogMainMenuShown>(),
        Bind<"RVNLogRateMainMenuCanceled", &TRVNLib::LogRateMainMenuCanceled>(),
        Bind<"RVNLogOptionsShown", &TRVNLib::LogOptionsShown>(),
        Bind<"RVNLogLevelStart", &TRVNLib::LogLevelStart>(),
        Bind<"RVNLogLevelFinished", &TRVNLib::LogLevelFinished>(),
        Bind<"RVNLogMiniGameStart", &TRVNLib::LogMiniGameStart>(),
        Bind<"RVNLogMiniGameSkipped", &TRVNLib::LogMiniGameSkipped>(),
        Bind<"RVNLogMiniGameFinished", &TRVNLib::LogMiniGameFinished>(),
        Bind<"RVNLogAchievementEarned", &TRVNLib::LogAchievementEarned>(),
        Bind<"RVNLogGameCompleted", &TRVNLib::LogGameCompleted>(),
        Bind<"RVNLogGameHintRequested", &TRVNLib::LogGameHintRequested>(),
    };
    for (const TRVNFunction& function : functions) {
        // The function has to be on the Lua stack before SetEngineFunction, which is given just
        // the name.
        PushLuaClosure(L, function.mFunction);
        SetEngineFunction(L, function.mName);
    }
}

} // namespace LF50
