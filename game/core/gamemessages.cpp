// The welcome line and the messages to the game.
#include "game/core/gamemessages.h"

#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tstringtable.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

// Shows the current player's name in the screen's welcome window and turns the message "quit" into
// a return to the main menu. Both functions fetch the settings anew at each call and allow for
// their absence.
void SetWelcomeName()
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    TWindow* welcome = screen != nullptr ? screen->FindByName("welcome") : nullptr;
    if (welcome == nullptr)
        return;
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr || settings->GetNumUsers() == 0) {
        welcome->ModifyFlags(TWindow::kFlagVisible, false);
        return;
    }
    welcome->ModifyFlags(TWindow::kFlagVisible, true);
    // Visibility is set on a window of any class, but text only on a TText, which is what makes
    // the static_cast below valid.
    if (!welcome->IsKindOf(TText::GetClassId()))
        return;
    TStringTable* tables = manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
    const TString playerName = settings->GetCurrentUserName();
    static_cast<TText*>(welcome)->SetText(tables != nullptr ? tables->GetText("welcome", playerName) : playerName);
}

void SendGameMessage(const TString& message)
{
    if (message != TString("quit"))
        return;
    // The sounds stop first, and also when there are no settings to take the game to the menu.
    TSoundContoller::KillSounds();
    if (TSettings* settings = TSettings::Instance())
        settings->QuitToMainMenu();
}
