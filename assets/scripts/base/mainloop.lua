-- The main loop: shows the first menu and answers its messages until the menu closes. The
-- returned function runs as the window script's coroutine, so it may wait for messages.
return function()
    DoMainWindow("scripts/base/firstmenu.lua")
end
