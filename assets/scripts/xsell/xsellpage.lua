-- The cross-sell page of the sample, opened from the first menu. Texts and links come from
-- xsell/xsell.xml; each entry's text link fires its button, which opens the entry's web page.
-- With autoexpand the buttons are centred on their described points inside the page.
local function EntryButton(n, y)
    return Button { name = "xsellbutton" .. n; x = 500; y = y; w = 120; h = 36; label = "#Visit";
        command = function() LaunchGameLink(n) end }
end

MakeDialog {
    XSellWindow {
        name = "xsell"; x = kCenter; y = kCenter; w = 640; h = 360; autoexpand = true;
        Text { name = "centertext1"; x = 20; y = 16; w = 600; h = 28; font = { "fonts/body", 22 }; flags = kHAlignCenter },
        Text { name = "descrip1"; x = 20; y = 70; w = 400; h = 60; font = { "fonts/body", 16 } },
        EntryButton(1, 100),
        Text { name = "descrip2"; x = 20; y = 150; w = 400; h = 60; font = { "fonts/body", 16 } },
        EntryButton(2, 180),
        Text { name = "centertext2"; x = 20; y = 240; w = 600; h = 24; font = { "fonts/body", 16 }; flags = kHAlignCenter },
        Button { name = "gamesite"; x = 200; y = 310; w = 160; h = 36; label = "#Our site";
            command = function() LaunchGameLink(0) end },
        Button { name = "xsellclose"; x = 440; y = 310; w = 120; h = 36; label = "#Close"; close = true },
    },
}
SetupXSell()
