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

-- The chapter's opening as a scripted action: the title card holds over the square, fades out,
-- and the square's welcome line fades in while the fireflies rise. OpeningLog names the steps as
-- they happen.
OpeningLog = ""

local function Note(text)
    OpeningLog = OpeningLog .. text .. ";"
end

ChapterOpening = {
    { time = 2, onBegin = function()
        StartAniAlpha("welcome", 0, 0)
        Note("card")
    end },
    { time = 1, onBegin = function() StartAniAlpha("titlecard", 0, 1) end,
      onEnd = function() Note("card gone") end },
    { time = 1, onBegin = function()
        StartAniAlpha("welcome", 1, 1)
        Note("square")
    end, onEnd = function() Note("opened") end },
}

-- The firefly ambience: delayed commands (seconds, Lua text) started with the opening.
Fireflies = 0
FireflyAmbience = {
    { 0.5, "Fireflies = Fireflies + 1" },
    { 1.5, "Fireflies = Fireflies + 2" },
    { 3.5, "Fireflies = Fireflies + 4" },
}

MakeDialog {
    GameWindow {
        name = "square"; x = 0; y = 0; w = 1024; h = 768; image = "images/chapter/square";
        -- The water in the well's mouth ripples, and rings where the player clicks it.
        Water {
            name = "wellwater"; image = "images/chapter/wellwater"; x = 422; y = 514;
            amplitudeX = 0.6; phaseShiftX = 0.3; enabled = true;
            waves = true; waveX = 422; waveY = 514; waveW = 180; waveH = 32;
            waveAmplitude = 3; waveLenght = 12; waveDecayRadius = 40;
        },
        Text {
            name = "titlecard"; x = 212; y = 344; w = 600; h = 80; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 48, { 1, 0.88, 0.62, 1 } }; label = "chapter_title";
        },
        Text {
            name = "welcome"; x = 212; y = 32; w = 600; h = 40; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 24, { 1, 0.88, 0.62, 1 } }; label = "welcome";
        },
    },
}
