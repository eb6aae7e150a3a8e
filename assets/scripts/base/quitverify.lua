-- Run on every close request of the window and by "Leave" in the menus: asks the player whether
-- to leave Wispvale. "Yes" keeps the progress of a chapter in play and ends the program; "No" and
-- Escape go back to where the player was. A save the disk refuses keeps the player in the chapter,
-- told so, once a refusal. A close that comes while the question is open adds nothing, and a game
-- that locks quitting is not asked at all.
local kModal = "quitverify"
if GetTopModalName() == kModal then
    return
end
if IsGameRunning() and IsQuitLocked() then
    DebugOut("Quit asked while the game locks quitting: the game goes on")
    return
end

local kPictures = { "images/dialog/button_up", "images/dialog/button_down", "images/dialog/button_over" }

local function Answer(name, x, extra)
    local button = {
        name = name; x = x; y = 146; w = 130; h = 40; graphics = kPictures; rolloversound = "sounds/click";
        close = true;
        Text {
            name = "label"; x = 0; y = 0; w = 130; h = 40; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 18, { 1, 0.9, 0.66, 1 } }; label = name;
        },
    }
    for key, value in pairs(extra or {}) do
        button[key] = value
    end
    return Button(button)
end

local id = PushModal(kModal)
-- In play the question holds the game, as the pause does: nothing moves or sounds behind it.
if IsGameRunning() then
    MakeDialog { GamePause { name = "quitverify_hold" } }
end
MakeDialog {
    Window {
        name = "quitverify_veil"; x = 0; y = 0; w = 1024; h = 768;
        -- The pause's veil over whatever is behind the question: the game and its HUD darken as
        -- behind the pause, most at the edges where the HUD lies.
        Bitmap { name = "quitverify_dim"; x = 0; y = 0; image = "images/pause/shade"; scale = 16 },
        Window {
            name = "quitverify_panel"; x = 292; y = 274; w = 440; h = 220;
            Bitmap { name = "quitverify_back"; x = 0; y = 0; image = "images/dialog/panel" },
            Text {
                name = "quitverify_question"; x = 20; y = 70; w = 400; h = 48;
                flags = kHAlignCenter + kVAlignCenter; font = { "fonts/default", 26, { 1, 0.88, 0.62, 1 } };
                label = "quit_question";
            },
            Answer("quit_yes", 70),
            Answer("quit_no", 240, { cancel = true }),
        },
    },
}
DoFitToChildren()
WaitForCloseMessage(id)
local answer = gReturnValue
gReturnValue = nil
-- Where the menus' progress script is not loaded (the saver), the save is made without a word.
local function SavedForLeaving()
    if SaveBeforeLeaving ~= nil then
        return SaveBeforeLeaving()
    end
    if IsGameRunning() then
        SaveGameProgress()
    end
    return true
end
if answer == "quit_yes" and SavedForLeaving() then
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
