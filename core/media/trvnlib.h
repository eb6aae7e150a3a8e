// TRVNLib: the publisher's services (more games, support pages, newsletter, tell-a-friend, ads,
// rating prompts, store and guide pages, analytics events) behind the scripts' "RVN"
// functions. Every service is empty here: the functions accept their arguments and do nothing,
// and the questions get fixed answers, so scripts call the same functions everywhere.
// One per process, made by the application's start-up and deleted by its shutdown.
#pragma once

#include <lua.hpp>

#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TRVNLib : public TSingleton<TRVNLib> {
public:
    virtual ~TRVNLib() = default;
    TRVNLib(const TRVNLib&) = delete;
    TRVNLib& operator=(const TRVNLib&) = delete;

    // The singleton, made on first call.
    static TRVNLib* Instance() { return CreateIfMissing(); }
    // Registers the 31 "RVN" functions as globals of L (the window script's innermost state).
    // Each reaches the live singleton; once it is gone a call logs a line and answers nil or
    // false.
    static void RegisterLua(lua_State* L);

    virtual void ShowMoreGames() { }
    virtual void RemoveMoreGames() { }
    virtual void ShowSupport() { }
    virtual void ShowPrivacy() { }
    virtual void ShowTerms() { }
    virtual void ShowWebBrowser(const TString& /*address*/) { }
    virtual void RemoveWebBrowser() { }
    virtual void DisplayNewsletter() { }
    virtual bool GetNewsletterSent() { return false; }
    virtual bool CanShowTellAFriendButton() { return true; }
    virtual void DisplayTellAFriend() { TellAFriend(); }
    virtual void StartAds() { }
    virtual void StopAds() { }
    virtual void ShowRateDialog() { }
    virtual bool CanShowMainMenuRateButton() { return true; }
    virtual void MainMenuRateApp() { }
    virtual bool IsRVNAppInstalled() { return false; }
    virtual void LaunchStrategyGuide(const TString& /*guide*/) { }
    virtual void LaunchStoreWithApp(const TString& /*app*/) { }
    virtual void LogEvent(const TString& /*event*/) { }
    virtual void LogMainMenuShown() { }
    virtual void LogRateMainMenuCanceled() { }
    virtual void LogOptionsShown() { }
    virtual void LogLevelStart(const TString& /*level*/) { }
    virtual void LogLevelFinished(const TString& /*level*/) { }
    virtual void LogMiniGameStart(const TString& /*game*/) { }
    virtual void LogMiniGameSkipped(const TString& /*game*/) { }
    virtual void LogMiniGameFinished(const TString& /*game*/) { }
    virtual void LogAchievementEarned(const TString& /*achievement*/) { }
    virtual void LogGameCompleted() { }
    virtual void LogGameHintRequested() { }

protected:
    // The tell-a-friend page behind DisplayTellAFriend.
    virtual void TellAFriend() { }

private:
    friend class TSingleton<TRVNLib>;
    TRVNLib() = default;
};

} // namespace LF50
