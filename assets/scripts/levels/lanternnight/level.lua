-- Lantern Night, the sample chapter: the village square at night as the game window, with the
-- chapter's hooks and its HUD. BeginGame opens the game to clicks and gives the player the
-- chapter's tasks; Common_GameProcess counts the play time (GameTotalTime) on the game's clock, so it
-- stands still while the game is paused or the window inactive.

-- What the chapter keeps in a save beside its windows, and the chapter's first state, which every
-- start of the chapter sets before anything else runs.
ReadFile("scripts/levels/lanternnight/saves.lua")
SetChapterFirstState()

function BeginGame()
    CaptureScreenMouse(false)
    GameTask_ClearTasks()
    GameTask_Add("lantern", "task_lantern")
    GameTask_Add("cellar", "task_cellar")
    -- Every use of the chapter open (carry.lua).
    LoadTables()
    DebugOut("Lantern Night begins")
    -- The developer tools exist only in cheat mode (./run.sh --developer).
    if GetConfig("cheatmode") == "1" then
        ReadFile("scripts/base/debug/devtools.lua")
    end
end

-- The lantern script: lighting it completes its task and the Lamplighter achievement, and a voice
-- line speaks while the music and the ambients duck under it.
VolumeFactorOnVoiceOver = 0.3
function LightLantern()
    ChapterFlags.lantern = true
    GameTask_SetCompleted("lantern")
    Achievement_Increment("Lamplighter")
    PlayVoiceOver("audio/voice/welcome.ogg")
    -- In the new light the inn's signboard is let down over the square.
    StartAniQuad("signboard")
    SaveMilestone()
end

-- The lit lantern opens the cellar door: its task is done, the door stands open as the square's
-- way down (its switch trigger unlocked) and, the door seen open, the player goes down.
local kDoorOpenSeconds = 0.5

function OpenCellar()
    GameTask_SetCompleted("cellar")
    SetSwitchScenesTriggerAvailibility("village", "cellardoor", true)
    SetItemImageFullPath("cellardoor", "images/chapter/items/cellardoor_open")
    -- The cellar's pictures decode while the door is seen open.
    ReadCellarAhead()
    StartAni({ type = "command"; owner = kGlobal; time = kDoorOpenSeconds; command = "GoDownToTheCellar()" })
end

-- One window of the HUD's task list: the task's text on a line of its own.
function TaskTemplate()
    MakeDialog {
        TaskWindow {
            w = 240; h = 28;
            Text {
                name = "task_text"; x = 8; y = 4; w = 224; h = 20;
                font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "#";
            },
        },
    }
end

-- The way back out of a scene or a close-up: a button at the bottom left, over the picture.
function WayBackButton(name, label, command)
    return string.format([[
    Button {
        name = %q; x = 16; y = 700; w = 120; h = 36; command = %s;
        graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = %q;
        },
    },
]], name, command, label)
end

function Common_GameProcess(dt)
    GameTotalTime = GameTotalTime + dt
    HintsProcess(dt)
end

-- The chapter's opening as a scripted action: the title card holds over the square, fades out,
-- and the square's welcome line fades in. By then the square's own pictures are in, and the
-- loader reads its close-ups ahead.
ChapterOpening = {
    { time = 2, onBegin = function() StartAniAlpha("welcomeband", 0, 0) end },
    { time = 1, onBegin = function() StartAniAlpha("titlecard", 0, 1) end },
    {
        time = 1,
        onBegin = function()
            StartAniAlpha("welcomeband", 1, 1)
            ReadCloseUpsAhead()
        end,
    },
}

-- The sound sets of the level's scenes (sounds.lua): the square's replaces the menu's music, and
-- each way between the square and the cellar morphs one set into the other.
LevelName = "lanternnight"

function EnterScene(scene)
    SoundScene = scene
    SoundsMorph(scene, 1.5, 1.5)
end

-- The chapter's parts, from the list that the menu also compiles ahead (progress.lua).
for _, part in ipairs(ChapterParts()) do
    ReadFile(part)
end

-- The scenes' switch triggers (trigger item, from, to, 1 unlocked / 0 locked): the square's
-- cellar door leads down once it is open.
ScenesHierarchy = {
    village = { { "cellardoor", "village", "cellar", 0 } },
}

-- A scene switch: the scene left hides wholly (its state saved, its items let go), the one entered
-- becomes the active scene and shows with its saved state laid over it.
-- The switch is the active scene before the scene left is saved, so that a progress kept on the
-- way comes back where the player went.
function SwitchScene(from, to)
    ActiveGameScene = to
    ShowWindow(from, false)
    ShowWindow(to, true)
    ShowSquareOverlays()
    -- The square's close-ups are held ahead only while the square is in view; back in it, they are
    -- read again once its own pictures are in.
    if to == "village" then
        SceneDelayedCommand(1, "ReadCloseUpsAhead()")
    else
        LetGoOfCloseUpsGoingDown()
    end
end

-- The close-ups: the one open is the active enlarged view while it shows.
function Show_Enlarge(name)
    ActiveGameEnlarge = name
    ShowWindow(name, true)
    ShowSquareOverlays()
end

function Hide_Enlarge(name)
    if ActiveGameEnlarge == name then
        ActiveGameEnlarge = nil
    end
    ShowWindow(name, false)
    ShowSquareOverlays()
end

-- The signboard hangs in the game window over the square's scene (its editor takes clicks there
-- in cheat mode); it shows only while the square itself is in view, not its close-up or the cellar.
function ShowSquareOverlays()
    ShowWindow("signboard", ActiveGameScene == "village" and ActiveGameEnlarge == nil)
end

-- A click on an empty part of a scene: the well close-up closes when clicked beside its items.
function Common_WindowClick(name)
    if name == "wellcloseup" or name == "Winch" then
        Hide_Enlarge("wellcloseup")
    end
end

-- The snapshot: the screen as it stands goes to the desktop, and a line says where.
function TakeSnapshot()
    GetScreenShot("")
    SayLine("snapshot_taken")
end

-- The square's items, built when the square scene is shown; a disabled item is hidden until the
-- chapter shows it. The fireflies rise over the well.
local kSquareItems = [[
    GameItem {
        name = "oilcan"; x = 170; y = 616; w = 64; h = 64; image = "images/chapter/items/oilcan";
        state = itAvailable;
    },
    GameItem {
        name = "lantern"; x = 300; y = 560; w = 56; h = 80; image = "images/chapter/items/lantern";
        traceImage = "images/chapter/items/lantern_trace"; state = itAvailable;
    },
    GameItem {
        name = "lantern_lit"; x = 300; y = 560; w = 56; h = 80; image = "images/chapter/items/lantern_lit";
        state = itDisabled;
    },
    GameItem {
        name = "cellardoor"; x = 760; y = 560; w = 120; h = 100; image = "images/chapter/items/cellardoor";
        state = itAvailable + itTrigger; OnClick = "CellarDoorClicked()"; Tip = "tip_cellardoor";
    },
    -- The door's rattle: hidden until a knock shakes it over the door.
    GameItem {
        name = "cellardoor_rattle"; x = 760; y = 560; w = 120; h = 100; image = "images/chapter/items/cellardoor";
        state = 0; visible = false;
    },
    GameItem {
        name = "innsign"; x = 664; y = 256; w = 96; h = 72; image = "images/chapter/items/innsign"; state = 0;
    },
    GameItem {
        name = "cobweb"; x = 150; y = 240; w = 96; h = 96; image = "images/chapter/items/cobweb";
        state = itAvailable;
    },
    GameItem {
        name = "it_well"; x = 420; y = 470; w = 184; h = 110; state = itAvailable + itTrigger;
        OnClick = "Show_Enlarge('wellcloseup')";
    },
    GameItem {
        name = "bucket"; x = 560; y = 520; w = 64; h = 64; state = itAvailable;
        -- The bucket swings on its rope: two frames at a time blended over 0.6 s each.
        animation = "images/chapter/items/bucket_swing"; morphMode = 0; morphTime = 600;
    },
    FxEmitter { name = "fireflies"; fx = "fireflies"; x = 512; y = 360; active = true },
    -- The well's pebble, which tumbles into the bucket as the square opens.
    WellField(),
]] .. SquareLife()
-- In cheat mode the spline editor of the moth's path follows it (scripts/base/debug/splineeditor.lua).
if GetConfig("cheatmode") == "1" then
    ReadFile("scripts/base/debug/splineeditor.lua")
    kSquareItems = kSquareItems .. SplineEditorItems()
end

-- The well close-up: the bucket on its rope, faded in and out over a quarter of a second, and
-- the button back to the square.
local kWellCloseupItems = [[
    GameItem {
        name = "wellbucket"; x = 448; y = 300; w = 128; h = 128; image = "images/chapter/items/bucket";
        state = itAvailable;
    },
]] .. WellWinch() .. WayBackButton("wellcloseup_back", "closeup_back", "function() Hide_Enlarge('wellcloseup') end")

MakeDialog {
    GameWindow {
        name = "square"; x = 0; y = 0; w = 1024; h = 768; image = "images/chapter/square";
        -- Thin clouds drift slowly over the sky, parted around the moon (column 51, row 7 of
        -- the 16-pixel mesh).
        Sky {
            name = "sky"; image = "images/chapter/clouds"; x = 0; y = 0; speed = 0.01;
            horzVCount = 65; vertVCount = 13; holes = { { x = 51; y = 7; r = 6 } };
        },
        -- The main scene holds the square and its close-up, over the sky and behind everything
        -- else; its list runs the chapter's delayed commands. What belongs to the square lies in
        -- its scene, so that it goes with the square when the player goes down to the cellar.
        ImageWindow {
            name = "MainGameScene"; x = 0; y = 0; w = 1024; h = 768; show = true;
            ImageWindow {
                name = "village"; x = 0; y = 0; w = 1024; h = 768; show = true; childrenItems = kSquareItems;
            },
            ImageWindow {
                name = "wellcloseup"; x = 0; y = 0; w = 1024; h = 768; showTime = 0.25;
                image = "images/chapter/wellcloseup"; childrenItems = kWellCloseupItems;
            },
        },
        -- The title card and the welcome line each sit in a game window of their own: a text has
        -- no alpha of its own and fades with the game window it sits in.
        ImageWindow {
            name = "titlecard"; x = 212; y = 344; w = 600; h = 80; show = true;
            Text {
                name = "titlecard_text"; x = 0; y = 0; w = 600; h = 80; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 48, { 1, 0.88, 0.62, 1 } }; label = "chapter_title";
            },
        },
        ImageWindow {
            name = "welcomeband"; x = 212; y = 32; w = 600; h = 40; show = true;
            Text {
                name = "welcome"; x = 0; y = 0; w = 600; h = 40; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 24, { 1, 0.88, 0.62, 1 } }; label = "square_welcome";
            },
        },
        -- The cellar's hidden-object search, shown when the player goes down: over the square's
        -- title and line, under the HUD.
        CellarScene(),
        TaskListWindow { name = "tasks"; x = 768; y = 160; w = 240; h = 200; templateFunction = TaskTemplate },
        ChapterInventory(),
        HintButton(),
        -- A picture of the screen on the desktop, from this button or F12.
        Button {
            name = "snapshot_button"; x = 532; y = 700; w = 120; h = 36; TipText = "tip_snapshot";
            graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
            command = TakeSnapshot;
            Text {
                name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "snapshot_button";
            },
        },
        -- The pause dialog, from this button or from Escape: it is the game window's cancel button.
        Button {
            name = "menu_button"; x = 812; y = 700; w = 120; h = 36; cancel = true; TipText = "tip_menu";
            graphics = { "images/pause/menu_up", "images/pause/menu_down", "images/pause/menu_over" };
            command = function() DoModal("scripts/base/modal/pause.lua") end;
            Text {
                name = "label"; x = 12; y = 0; w = 108; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "menu_button";
            },
        },
        -- The guide book, which holds the game while it is read.
        Button {
            name = "guide_button"; x = 392; y = 700; w = 120; h = 36; TipText = "tip_guide";
            graphics = { "images/pause/guide_up", "images/pause/guide_down", "images/pause/guide_over" };
            command = function() DoModal("scripts/base/modal/guide.lua") end;
            Text {
                name = "label"; x = 12; y = 0; w = 108; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "guide_button";
            },
        },
        -- The inn's signboard, folded up until the lantern burns.
        Signboard(),
        -- The cellar chest's close-up: its lid, its skip windows and the emblem board.
        ChestCloseUp(),
        -- The card that ends the chapter, over the scenes and the HUD.
        EndCard(),
        -- An earned achievement's notice, over the scenes and their close-ups.
        AchievementNoticeWindow(),
        -- A refused save's notice, over every scene and card.
        RefusalNoticeWindow(),
        -- Over the scenes: the effects (hints, inventory) and the developer trace.
        DebugWindow { name = "debug"; x = 0; y = 0; w = 1024; h = 768 },
        -- Five clicks on nothing show the padlock where the last one landed.
        LockScreen {
            name = "lock"; x = 0; y = 0; w = 1024; h = 768; image = "images/chapter/lock"; alpha = 0;
        },
        -- The tip of the item or button under the pointer, drawn over everything beside the
        -- pointer on a night plate that keeps it legible over the scene and the HUD; the game
        -- sizes it to its text, on one line up to this width.
        Text {
            name = "Tip"; x = 0; y = 0; w = 400; h = 24;
            font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "#";
            backcolor = { 0.05, 0.05, 0.12, 0.94 }; backmargin = 5;
        },
    },
}

-- The tip sits below and right of the pointer, clear of the 32-pixel cursor pictures.
ChangeCursorTipShift(24, 30)
ShowWindow("village", true)
EnterScene("square")
SquareComesAlive()
RegisterHotkey("F12", "snapshot_button")
