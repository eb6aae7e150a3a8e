-- The main loop: plays the intro movie until it closes itself, then shows the first menu with the
-- menu's music and answers its messages until the menu closes. The returned function runs as the
-- window script's coroutine, so it may wait for messages. The screen saver (which alone defines
-- ScreenSaver_GetMode) shows its night square instead; its configuration run, a window that
-- takes keys, plays the intro first, and Space skips it there.
return function()
    if ScreenSaver_GetMode ~= nil then
        if ScreenSaver_GetMode() == kScreenSaverModeScreenConfigure then
            DoModal("scripts/base/intro.lua")
        end
        DoMainWindow("scripts/saver/show.lua")
        return
    end
    DoModal("scripts/base/intro.lua")
    SoundsFadeIn("mainmenu", 1)
    DoMainWindow("scripts/base/firstmenu.lua")
end
