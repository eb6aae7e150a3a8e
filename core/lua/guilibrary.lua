-- The GUI library: constants, styles, the description driver, the message loop, modal
-- dialogs, wrappers of the engine functions and the key-frame helpers of 2D animations.
-- Runs once on the window script, after its engine functions are registered; it defines none
-- of their names, so it never replaces one.

-- Alignment (added together).
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16

-- Buttons and layers.
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kDefault = 128
kPushButtonAlignment = 5
kRadioButtonAlignment = 4
kToggleButtonAlignment = 5

-- Placement: kCenter + offset is relative to the centred place; kMax - offset counts from the
-- far edge, and as a size fills to the parent's edge.
kCenter = 80000
kMax = 160000

-- Message types.
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kLowMemoryWarning = 13
kUserMessageBase = 1000

-- Game-state keys (SetState).
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kNoMoreContent = "nomorecontent"
kDownloadButton = "downloadbutton"
kUpsellFrequency = "upsellfrequency"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kMaxLevel = "maxlevel"

-- Configuration keys (GetConfig).
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- Animation key frames.
kTimePause = -1
kTimeDefault = -2

gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
gAnimData = {}
gLastMessage = nil
local delayedUnloads = {}

--[[ Documented engine functions (the engine defines them; these are descriptions only):
function Window( t ) end                 -- a plain window from description t
function Text( t ) end                   -- a text window
function TextEdit( t ) end               -- a one-line text entry
function StripKeyFromLabel( label ) end  -- "E&xit" -> "Exit", "@x"
function Button( t ) end                 -- a push, toggle or radio button
function Bitmap( t ) end                 -- an image window
function SetWindowVisible( name, visible ) end
function CreateNamedMessage( type, name ) end
function PostMessage( message ) end
function PostMessageToParent( message ) end
function GetTimer() end                  -- ms since start
function PushModal( name ) end           -- answers the modal's id
function GetLabel( name ) end
function SetLabel( name, label ) end
function SetCommand( name, f ) end
function GetButtonToggleState( name ) end
function SetButtonToggleState( name, on ) end
function TagHotKey( spec, label ) end    -- underlines the hot key in the label
]]

-- Colours and styles.
function Color(r, g, b, a)
    return { r / 255, g / 255, b / 255, (a or 255) / 255 }
end

function FColor(r, g, b, a)
    return { r, g, b, a or 1 }
end

function GetTag(tab, tag, ...)
    if tab ~= nil and tab[tag] ~= nil then
        return tab[tag]
    end
    if not ... then
        return GetTag(gCurrentDefaultStyle, tag, true)
    end
    if tab ~= nil and tab.parent then
        return GetTag(tab.parent, tag, true)
    end
    return nil
end

function SetDefaultStyle(style)
    gCurrentDefaultStyle = style
end

function SetStyle(style)
    return function() gCurrentDefaultStyle = style end
end

function AppendStyle(style)
    return function()
        style.parent = gCurrentDefaultStyle
        gCurrentDefaultStyle = style
    end
end

function ModifyStyle(style)
    return function()
        for k, v in pairs(style) do
            gCurrentDefaultStyle[k] = v
        end
    end
end

function PopStyle()
    return function()
        if gCurrentDefaultStyle.parent then
            gCurrentDefaultStyle = gCurrentDefaultStyle.parent
        end
    end
end

function SetBeginGroup()
    gBeginGroup = 1
end

function BeginGroup()
    return SetBeginGroup
end

function SetDefault(default)
    return function() end
end

function SelectLayer(layer)
    return function() DoSelectLayer(layer) end
end

function Group(t)
    return function() MakeDialog(t) end
end

function FitToChildren()
    return DoFitToChildren
end

function DistributeX(n)
    local result = {}
    divisor = n + 1
    for i = 1, n do
        d = i / divisor
        result[i] = d * gDialogWidth
    end
    return result
end

function DistributeY(n)
    local result = {}
    for i = 1, n do
        result[i] = (i / (n + 1)) * gDialogHeight
    end
    return result
end

-- Building windows.
function Creating(type, table)
end

function CustomCreator(s)
end

function DoWindow(window)
    window.beginGroup = gBeginGroup
    gBeginGroup = 0
    GenericCreate(window)
    MakeDialog(window)
    PopWindow()
end

function MakeDialog(commands)
    local style = gCurrentDefaultStyle
    if type(commands.name) == "string" and commands.name ~= "" then
        SetWindowName(commands.name)
    end
    for _, command in ipairs(commands) do
        command()
    end
    typename = commands.typename
    gCurrentDefaultStyle = style
    if typename then
        PostCreate(commands, typename)
    end
end

function Push(window)
    table.insert(gParent, 1, window)
end

function Pop()
    table.remove(gParent, 1)
end

function SetFocus(name)
    RealSetFocus(name)
end

function SetBitmap(name, image, scale)
    _SetBitmap(name, image, scale or 1)
end

function PopModal(r)
    DoPopModal(r)
end

function RegisterHotkey(hotkey, buttonName)
    if hotkey and buttonName then
        _RegisterHotkey(hotkey, buttonName)
    end
end

-- The frame on screen stays until the new content's pictures are in (a short while at most), so
-- that it first shows whole.
function SwapToModal(name)
    HoldFrameWhileLoading()
    ClearModalChildren()
    ReadFile(name)
    DoFitToChildren()
end

function ReadFile(file)
    dofile(file)
end

-- Messages and modal dialogs.
function Yield(...)
    return coroutine.yield(...)
end

-- Runs a command that arrived during a wait, with its argument when the engine handed one (a
-- hook called with a value comes without a closure around it). A failing command is reported
-- and the waiting script goes on. A plain coroutine cannot wait inside a protected call, so
-- there a command that may open a dialog runs unprotected.
local function RunCommand(command, argument)
    if not _CanWaitInProtectedCall() then
        if argument == nil then
            return command()
        end
        return command(argument)
    end
    local ok, result
    if argument == nil then
        ok, result = pcall(command)
    else
        ok, result = pcall(command, argument)
    end
    if not ok then
        _ALERT(result)
        return nil
    end
    return result
end

-- The next message, newest queued first; commands that arrive meanwhile run here and leave the
-- end of a timed wait where it was.
function WaitForMessage(delay, deferQueue)
    local finish = delay ~= nil and GetTimer() + (tonumber(delay) or 0) or nil
    local waited = false
    while true do
        if not deferQueue and #gMessageQueue > 0 then
            return table.remove(gMessageQueue)
        end
        if waited and finish ~= nil then
            delay = finish - GetTimer()
            if delay <= 0 then
                return nil
            end
        end
        waited = true
        local message, command, argument
        if delay == nil then
            message, command, argument = HandleGetMessage()
        else
            message, command, argument = HandleGetMessage(delay)
        end
        if command then
            gYieldResult = RunCommand(command, argument)
        elseif #gCommandQueue > 0 then
            local queued = table.remove(gCommandQueue)
            gYieldResult = RunCommand(queued)
            if message then
                table.insert(gMessageQueue, message)
            end
        else
            return message
        end
    end
end

function FlushMessages()
    while HandleGetMessage(1) do
    end
    gCommandQueue = {}
    gMessageQueue = {}
end

-- Waits until the modal id has closed (also when its close arrived during another wait).
function WaitForCloseMessage(id)
    while not gClosedWindows[id] do
        local message = WaitForMessage()
        if message then
            gLastMessage = message
            if message.type == kModalClosed then
                if message.name == id then
                    return
                end
                gClosedWindows[message.name] = true
            end
        end
    end
    gClosedWindows[id] = nil
end

function DoModal(file)
    local id = PushModal(file)
    ReadFile(file)
    DoFitToChildren()
    WaitForCloseMessage(id)
    local result = gReturnValue
    gReturnValue = nil
    return result
end

function DisplayDialog(t)
    if t[1] == nil or t[1] == "" then
        DebugOut("DisplayDialog called with empty script; aborting")
        return
    end
    local id = PushModal(t[1])
    gDialogTable = t
    ReadFile(t[1])
    WaitForCloseMessage(id)
    local result = gReturnValue
    gReturnValue = nil
    return result
end

function DoMainWindow(file)
    PushModal(file)
    local depth = GetWindowDepth()
    ReadFile(file)
    DoFitToChildren()
    while GetWindowDepth() >= depth do
        local message = WaitForMessage()
        if message then
            gLastMessage = message
        end
    end
end

-- Waits time ms; messages that arrive are kept for the next wait. With waitForKey a
-- kPressAnyKey message ends the pause early.
function Pause(time, waitForKey)
    waitForKey = waitForKey or false
    local finish = GetTimer() + time
    while GetTimer() < finish do
        local message = WaitForMessage(finish - GetTimer(), true)
        if message then
            if waitForKey and message.type == kPressAnyKey then
                return
            end
            table.insert(gMessageQueue, message)
        end
    end
end

function DisplaySplash(movie, graphic, time)
    local id = PushModal("DisplaySplash")
    local translate = GetTag({}, "translate") or false
    local allowInput = GetTag({}, "allowInput") or false
    local disableAbort = GetTag({}, "disableAbort") or false
    local inMovie = StartMovie(movie, translate, allowInput)
    local finish = GetTimer() + time
    local now = GetTimer()
    if not inMovie then
        local overlay = GetTag({}, "splashoverlay") or Group {}
        if not graphic then
            return
        end
        MakeDialog { Bitmap { name = "splashimage", image = graphic, autoscale = true, overlay } }
        UpdateWindow()
        Pause(50)
        UpdateWindow()
        Pause(50)
    else
        time = 50
    end
    if inMovie or ImageLoaded("splashimage") then
        while true do
            local message = WaitForMessage(1)
            local delta = GetTimer() - now
            now = GetTimer()
            if delta > 500 then
                finish = now + time
            end
            if not inMovie and now > finish then
                DebugOut("timeout!")
                break
            end
            if message then
                if message.type == kCloseWindow then
                    DebugOut("message == kCloseWindow")
                    break
                elseif message.type == kModalClosed then
                    if message.name == id then
                        DebugOut("message == kModalClosed")
                        break
                    end
                    gClosedWindows[message.name] = true
                elseif message.type == kPressAnyKey and not disableAbort then
                    break
                end
            end
            if inMovie and not IsMoviePlaying() then
                break
            end
        end
    end
    if inMovie then
        StopMovie()
    end
    PopModal(id)
end

function ModalReturn(value)
    gReturnValue = value
end

function CloseWindow(param)
    PostMessage(CreateCloseMessage())
    if param ~= nil then
        ModalReturn(param)
    end
end

-- Engine wrappers.
function GetString(id, p1, p2, p3, p4, p5)
    local function text(p)
        if p == nil then
            return ""
        end
        return tostring(p)
    end
    return _GetString(id, text(p1), text(p2), text(p3), text(p4), text(p5))
end

-- The movie functions run outside the coroutine, as deferred commands.
function StartMovie(movie, translate, allowinput)
    DebugOut("StartMovie: Movie:" .. tostring(movie) .. " Translate:" .. tostring(translate) .. "  AllowInput:" ..
        tostring(allowinput))
    gDeferredCommand = function() return _StartMovie(movie, translate, allowinput) end
    local result = Yield()
    DebugOut("StartMovie xResult = " .. tostring(result))
    return result
end

function IsMoviePlaying()
    gDeferredCommand = function() return _IsMoviePlaying() end
    return Yield()
end

function SetMovieVariable(name, value)
    gDeferredCommand = function() return _SetMovieVariable(name, value) end
    return Yield()
end

function GetMovieVariable(name, default)
    gDeferredCommand = function() return _GetMovieVariable(name, default) end
    return Yield()
end

function SetState(key, value)
    if type(value) == "boolean" then
        value = value and 1 or 0
    end
    _SetState(tostring(key), tostring(value))
end

function GetClosure(f, ...)
    local args = { ... }
    return function()
        return f(toparams(args))
    end
end

function Load(spec, t)
    _Load(spec, t or "")
end

function Unload(spec, t)
    _Unload(spec, t or "")
end

function DelayedUnload(spec, t)
    table.insert(delayedUnloads, { spec, t })
end

function Flush()
    for _, entry in ipairs(delayedUnloads) do
        Unload(entry[1], entry[2])
    end
    delayedUnloads = {}
end

-- Key frames of 2D animations: they act on thisAnim, the animation whose script runs.
function Gosub(timeline, keyframe)
    table.insert(thisAnim.stack, thisAnim.current)
    thisAnim.switchtotimeline = timeline
    if keyframe then
        thisAnim.jumpto = keyframe
    end
end

function Returnsub()
    local entry = table.remove(thisAnim.stack)
    if entry == nil then
        _ALERT("Error! Animation stack empty, but Returnsub() was called!")
        return
    end
    thisAnim.switchtotimeline = entry.a
    thisAnim.jumpto = entry.kf + 1
end

function GotoFrame(keyframe)
    thisAnim.jumpto = keyframe
end

function GotoTimeline(timeline, keyframe)
    thisAnim.switchtotimeline = timeline
    if keyframe then
        thisAnim.jumpto = keyframe
    end
end

-- Social-network services this game does not have.
local function nothing() end
FB_SetState = nothing
Facebook_PostNewsStream = nothing
Facebook_PostPhoto = nothing
Facebook_FriendList = nothing
FBPauseAudio = nothing
Facebook_TriggerMedalPopup = nothing
Facebook_StartLogin = nothing
Facebook_UpdateLogin = nothing
Facebook_StopLogin = nothing
Facebook_StartLogout = nothing
Facebook_UpdateLogout = nothing
Facebook_StopLogout = nothing
Facebook_IsLoggedIn = nothing
Facebook_SaveCurrentUser = nothing
Facebook_LogoutCurrentUser = nothing
Facebook_RemoveRequest = nothing
SetGlobalIntPreference = nothing
CommitQueuedSaves = nothing
function FB_GetScreenWidth() return 0 end
function FB_GetScreenHeight() return 0 end
function FB_GetTopModalWindow() return "" end
function IsModalWindowOpen() return false end
function GetModalWindowTime() return 0 end
function Facebook_IsVersionTwo() return false end
function GetGlobalIntPreference() return 0 end
