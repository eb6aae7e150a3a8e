-- The screen saver's show: the night square without menu, HUD or items to take. The square
-- fades in, the fireflies drift over the well, the moth flies its path, the well's water ripples
-- and the clouds pass the moon. Every few seconds of the game clock the show moves on: the square,
-- the well close-up, the cellar, its chest, and round again; each scene's sparkles and emitters run only while
-- it shows. A groove of lantern light at the foot fills with the night's minute, then starts again.
-- The square is centred on the saver's design size, whatever size its settings give. In the
-- configuration run (a window) a caption says what this is and a Close button leaves through the
-- quit question, as the window's close does.
local kConfigure = ScreenSaver_GetMode() == kScreenSaverModeScreenConfigure
local kLeft = math.floor((kDeviceWidth - 1024) / 2)
local kTop = math.floor((kDeviceHeight - 768) / 2)

-- The game window calls BeginGame as it starts: the show begins nothing more.
function BeginGame()
end

-- The show keeps its step in the saver's profile, saved at each scene change, so that the next
-- run goes on where this one was.
function Common_Serialize()
    SaverStep = tostring(SaverSceneIndex)
    SerializeString("SaverStep")
end

function Common_Deserialize()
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
ReadFile("scripts/levels/lanternnight/wellfield.lua")

ReadFile("scripts/levels/lanternnight/squareanis.lua")

-- The well's pebble tumbles off the rim into the bucket as the square opens, on the field's own
-- clock.
local kSquare = [[
    FxEmitter { name = "fireflies"; fx = "fireflies"; x = 512; y = 360; active = true },
    GameItem {
        name = "bucket"; x = 560; y = 520; w = 64; h = 64; state = itAvailable;
        animation = "images/chapter/items/bucket_swing"; morphMode = 0; morphTime = 600;
    },
    WellField(),
    GameItem { name = "innsign"; x = 664; y = 256; w = 96; h = 72; image = "images/chapter/items/innsign"; state = 0 },
]] .. SquareLife()

-- The close-up's picture (which the show zooms into), its fireflies over the water, its lantern
-- swinging from the crossbar, and the sparks of the cellar's candle.
local kWellCloseup = [[
    GameItem { name = "welldepth"; image = "images/chapter/wellcloseup"; x = 0; y = 0 },
    FxEmitter { name = "wellfireflies"; fx = "fireflies"; x = 512; y = 300; active = true },
    GameItem {
        name = "welllantern"; model = "lantern_upright.dae<lantern>"; modelAnim = { anim = "lantern"; flags = 2 };
        modelPos = { -1.66, 0, 1.63 }; scale = 0.5;
    },
]]
-- The cellar shows the chapter's search, whose items the show finds by itself. The search's window
-- stands beside the cellar for the whole run, so that every save and load walks the same scenes.
-- The cellar's own scene is "cellarroom": profile keys ignore case, so a scene named "cellar" would
-- share its saved copy with the search "Cellar".
ReadFile("scripts/levels/lanternnight/cellaritems.lua")
local kCellar = [[
    FxEmitter { name = "cellarsparks"; fx = "sparks"; x = 700; y = 420; active = true },
]]

-- After the cellar its chest, light: the lid and the chapter's emblem board without the chapter's
-- ending, which the show solves a moment after it shows. The quarters are the board's own children
-- here: the saver builds the content of scenes only.
ReadFile("scripts/levels/lanternnight/chestscene.lua")
local kChest = [[
    GameItem { name = "chestlid"; x = 312; y = 234; w = 400; h = 300; image = "images/chapter/chest/lid" },
    GameJoinPieces { name = "ChestLock"; x = 312; y = 234; w = 400; h = 300;
]] .. EmblemQuarters() .. [[
    },
]]
kChestSolveSeconds = 2
function ChestShown()
    ShowWindow("ChestLock", true)
    DelayedCommand(kChestSolveSeconds, "SkipGame('ChestLock')")
end
-- The game window tells the scripts of every solved board; the show's chest only glows.
function MiniGameDone(name)
end

-- The square's life starts each time it shows (its windows are made anew): the fireflies drift,
-- and the moth fades in as it sets off along its path.
kMothFadeSeconds = 2
function SquareShown()
    StartAniPathMove("village:fireflies", kFireflyPath)
    StartSplineMove("moth")
    DisappearItem("moth", 0)
    AppearItem("moth", kMothFadeSeconds)
end

-- The cellar's search plays itself: every kCellarFindSeconds the next listed item in sight is
-- found; once only hidden ones are left the crate opens and they are found in turn. A round of
-- finds belongs to one visit: a call of an earlier visit does nothing.
kCellarFindSeconds = 0.6
local gCellarVisit = 0
local gCrateOpen = false

local function NextCellarFind()
    local hidden = false
    for _, name in ipairs(CellarObjectNames) do
        if Ispy_IsItemInList("Cellar", name) and IsItemState(name, itAvailable) then
            if not IsItemState(name, itHidden) then
                return name, hidden
            end
            hidden = true
        end
    end
    return nil, hidden
end

function CellarFindNext(visit)
    if visit ~= gCellarVisit then
        return
    end
    local name, hidden = NextCellarFind()
    if name then
        SetItemState(name, itIspyEliminate)
    elseif hidden and not gCrateOpen then
        gCrateOpen = true
        OpenCrate()
    else
        return
    end
    DelayedCommand(kCellarFindSeconds, "CellarFindNext(" .. visit .. ")")
end

-- While it shows, the search is the active scene: a save keeps what it has found.
function CellarShown()
    gCellarVisit = gCellarVisit + 1
    gCrateOpen = false
    ActiveGameScene = "Cellar"
    ShowWindow("Cellar", true)
    -- A search finished on an earlier round loads finished: the show plays it anew.
    if GetFoundISpyItemsCount("Cellar") >= MaxISpyItemsCount then
        RestartISpy("Cellar")
    end
    DelayedCommand(kCellarFindSeconds, "CellarFindNext(" .. gCellarVisit .. ")")
end

-- The configuration run's caption and Close button, along the design area's bottom edge, clear of
-- the cellar's item list at the top (the game window they sit in is the square, placed at kLeft, kTop).
local function ConfigureControls()
    if not kConfigure then
        return nil
    end
    return Window {
        name = "saver_controls"; x = -kLeft; y = -kTop; w = kDeviceWidth; h = kDeviceHeight;
        Text {
            name = "saver_caption"; x = 24; y = kDeviceHeight - 54; w = kDeviceWidth - 200; h = 32;
            flags = kHAlignLeft + kVAlignCenter;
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
            ImageWindow {
                name = "village"; x = 0; y = 0; w = 1024; h = 768; showTime = 1.0; childrenItems = kSquare;
                OnShow = "SquareShown()";
            },
            ImageWindow {
                name = "wellcloseup"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5; childrenItems = kWellCloseup;
            },
            ImageWindow {
                name = "cellarroom"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5; image = "images/chapter/cellar";
                childrenItems = kCellar; OnShow = "CellarShown()";
            },
            ISpyWindowBW { name = "Cellar"; x = 0; y = 0; w = 1024; h = 768; visible = false; childrenItems = CellarObjects() },
            ImageWindow {
                name = "chest"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.5; image = "images/chapter/cellar";
                childrenItems = kChest; OnShow = "ChestShown()";
            },
        },
        Progress {
            name = "nightclock"; x = 412; y = 672; w = 200; h = 6; progress = 0; sizeFromImage = false;
            image = "images/chapter/hint_meter"; backImage = "images/chapter/hint_meter_back";
        },
        -- The saver's progress loads only where there is a bar; the show's stays hidden and empty.
        GameInventory { name = "GameInventory"; x = 0; y = 0; w = 1; h = 1; visible = false },
        -- The game's effects (the trail, hints, sparkles) are drawn over the scenes by this window.
        DebugWindow {},
        ConfigureControls(),
    },
}

-- The scenes in the order the show visits them, and the seconds each one stays.
kSaverScenes = { "village", "wellcloseup", "cellarroom", "chest" }
kSaverSceneSeconds = 8
SaverSceneTime = 0

-- The scene about to show becomes the active one, whose actions run (those its showing starts
-- too); at the well the view sinks into it while an owl calls.
local function ShowSaverScene()
    ActiveGameScene = kSaverScenes[SaverSceneIndex]
    ShowWindow(ActiveGameScene, true, "")
    if ActiveGameScene == "wellcloseup" then
        StartAniZoom("welldepth", 1.25, kSaverSceneSeconds)
        PlaySoundVolume = 0.5
        PlaySound("audio/ambients/owl.ogg", false)
    end
end

-- Every global so far is the engine's, the base scripts' or the show's make-up, not its progress:
-- the saves leave them out, so that a save neither carries them nor brings old values back.
FillExclusionVariables()
-- Where the last run was.
LoadGameProgress()
SaverSceneIndex = kSaverScenes[tonumber(SaverStep)] and tonumber(SaverStep) or 1
ShowSaverScene()
-- The inn's sign swings on the square's list.
SwayInnSign(4, 0.75)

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
    if shown == "cellarroom" then
        ShowWindow("Cellar", false, "")
    end
    ShowWindow(shown, false, "")
    ShowSaverScene()
    SaveGameProgress()
end
