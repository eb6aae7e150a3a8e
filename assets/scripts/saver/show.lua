-- The screen saver's show: the night square without menu, HUD or items to take. The square
-- fades in, the fireflies drift over the well, the moth flies its path, the well's water ripples
-- and the clouds pass the moon. Every few seconds of the game clock the show moves on: the square,
-- the well close-up, the cellar, and round again; each scene's sparkles and emitters run only while
-- it shows. A groove of lantern light at the foot fills with the night's minute, then starts again.
-- The square is centred on the saver's design size, whatever size its settings give. In the
-- configuration run (a window) a caption says what this is and a Close button leaves through the
-- quit question, as the window's close does.
local kConfigure = ScreenSaver_GetMode() == kScreenSaverModeScreenConfigure
local kLeft = math.floor((kDeviceWidth - 1024) / 2)
local kTop = math.floor((kDeviceHeight - 768) / 2)

-- The game window calls BeginGame as it starts, and the game's save hook when the program is
-- closed by a signal: the show begins nothing more and keeps no progress.
function BeginGame()
end

function Common_Serialize()
end

-- The night's clock: the show's own time (it stands while the saver is paused), a minute round.
local kNightSeconds = 60
local gShowTime = 0


-- The fireflies' drift: offsets from where their emitter stands, round and round.
local kFireflyPath = {
    loop = true;
    { x = 0; y = 0; time = 2 },
    { x = 40; y = -30; time = 2 },
    { x = -30; y = -50; time = 2 },
}

ReadFile("scripts/levels/lanternnight/squarelife.lua")

ReadFile("scripts/levels/lanternnight/squareanis.lua")

local kSquare = [[
    FxEmitter { name = "fireflies"; fx = "fireflies"; x = 512; y = 360; active = true },
    GameItem { name = "innsign"; x = 664; y = 256; w = 96; h = 72; image = "images/chapter/items/innsign"; state = 0 },
]] .. SquareLife()

-- The close-up's fireflies over the water and the sparks of the cellar's candle.
local kWellCloseup = [[
    FxEmitter { name = "wellfireflies"; fx = "fireflies"; x = 512; y = 300; active = true },
]]
local kCellar = [[
    FxEmitter { name = "cellarsparks"; fx = "sparks"; x = 700; y = 420; active = true },
]]

-- The configuration run's caption and Close button, in the design area's top and bottom right
-- corner (the game window they sit in is the square, placed at kLeft, kTop).
local function ConfigureControls()
    if not kConfigure then
        return nil
    end
    return Window {
        name = "saver_controls"; x = -kLeft; y = -kTop; w = kDeviceWidth; h = kDeviceHeight;
        Text {
            name = "saver_caption"; x = 0; y = 16; w = kDeviceWidth; h = 32; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 22, { 1, 0.88, 0.62, 1 } }; label = "saver_caption";
        },
        Button {
            name = "saver_close"; x = kDeviceWidth - 140; y = kDeviceHeight - 56; w = 120; h = 36;
            cancel = true; default = true;
            graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
            command = function() ReadFile("scripts/base/quitverify.lua") end;
            Text {
                name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "saver_close";
            },
        },
    }
end

-- The game window is the square itself, centred on the design area; the clouds drift over its
-- sky and its scene holds the square's life.
MakeDialog {
    GameWindow {
        name = "saver"; x = kLeft; y = kTop; w = 1024; h = 768; image = "images/chapter/square";
        Sky {
            name = "sky"; image = "images/chapter/clouds"; x = 0; y = 0; speed = 0.01;
            horzVCount = 65; vertVCount = 13; holes = { { x = 51; y = 7; r = 6 } };
        },
        ImageWindow {
            name = "MainGameScene"; x = 0; y = 0; w = 1024; h = 768; show = true;
            ImageWindow { name = "village"; x = 0; y = 0; w = 1024; h = 768; showTime = 1.0; childrenItems = kSquare },
            ImageWindow {
                name = "wellcloseup"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5;
                image = "images/chapter/wellcloseup"; childrenItems = kWellCloseup;
            },
            ImageWindow {
                name = "cellar"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5; image = "images/chapter/cellar";
                childrenItems = kCellar;
            },
        },
        Progress {
            name = "nightclock"; x = 412; y = 672; w = 200; h = 6; progress = 0; sizeFromImage = false;
            image = "images/chapter/hint_meter"; backImage = "images/chapter/hint_meter_back";
        },
        -- The game's effects (the trail, hints, sparkles) are drawn over the scenes by this window.
        DebugWindow {},
        ConfigureControls(),
    },
}

ActiveGameScene = "village"
ShowWindow("village", true)
StartAniPathMove("village:fireflies", kFireflyPath)
StartSplineMove("moth")
-- The inn's sign swings on the square's list.
SwayInnSign(4, 0.75)

-- The scenes in the order the show visits them, and the seconds each one stays.
kSaverScenes = { "village", "wellcloseup", "cellar" }
kSaverSceneSeconds = 8
SaverSceneIndex = 1
SaverSceneTime = 0

-- The game clock's step: after its time the scene shown gives way to the next one.
function Common_GameProcess(dt)
    gShowTime = (gShowTime + dt) % kNightSeconds
    SetProgress("nightclock", gShowTime / kNightSeconds)
    SaverSceneTime = SaverSceneTime + dt
    if SaverSceneTime < kSaverSceneSeconds then
        return
    end
    SaverSceneTime = 0
    local shown = kSaverScenes[SaverSceneIndex]
    SaverSceneIndex = SaverSceneIndex % #kSaverScenes + 1
    ShowWindow(shown, false, "")
    ShowWindow(kSaverScenes[SaverSceneIndex], true, "")
end
