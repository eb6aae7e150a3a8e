-- The main loop: plays the intro movie until it closes itself, then shows the first menu with the
-- menu's music and answers its messages until the menu closes. The returned function runs as the
-- window script's coroutine, so it may wait for messages.
return function()
    DoModal("scripts/base/intro.lua")
    SoundsFadeIn("mainmenu", 1)
    DoMainWindow("scripts/base/firstmenu.lua")
end
