-- Lantern Night, the sample chapter: the village square at night as the game window, with the
-- chapter's hooks. BeginGame opens the game to clicks; Common_GameProcess counts the play time on
-- the game's clock, so it stands still while the game is paused or the window inactive.
GameTotalTime = 0

function BeginGame()
    GameTotalTime = 0
    GamesBegun = (GamesBegun or 0) + 1
    CaptureScreenMouse(false)
    DebugOut("Lantern Night begins")
end

function Common_GameProcess(dt)
    GameTotalTime = GameTotalTime + dt
end

function Common_PauseGame(paused)
    gGamePaused = paused
end

MakeDialog {
    GameWindow {
        name = "square"; x = 0; y = 0; w = 1024; h = 768; image = "images/chapter/square";
        Text {
            name = "welcome"; x = 212; y = 32; w = 600; h = 40; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 24, { 1, 0.88, 0.62, 1 } }; label = "welcome";
        },
    },
}
