-- The cross-sell page of the sample, opened from the first menu. Texts and links come from
-- xsell/xsell.xml; each entry's text link fires its button, which opens the entry's web page.
-- With autoexpand the buttons are centred on their described points inside the page. A link that
-- nothing on the desktop could open shows the line above Close. Close (or Escape) goes back.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

local function PageButton(t)
    t.w = t.w or 120
    t.h = 36
    t.graphics = kPictures
    t.rolloversound = "sounds/click"
    table.insert(t, Text { name = "label"; x = 0; y = 0; w = t.w; h = 36; flags = kHAlignCenter + kVAlignCenter;
        font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = t.label })
    t.label = nil
    return Button(t)
end

local function EntryButton(n, y)
    return PageButton { name = "xsellbutton" .. n; x = 560; y = y; label = "xsell_visit";
        command = function() LaunchGameLink(n) end }
end

MakeDialog {
    XSellWindow {
        name = "xsell"; x = kCenter; y = kCenter; w = 640; h = 380; autoexpand = true;
        Bitmap { name = "xsell_panel"; x = 0; y = 0; image = "images/options/page_panel" },
        Text { name = "centertext1"; x = 20; y = 22; w = 600; h = 30; font = { "fonts/body", 22, { 1, 0.80, 0.42, 1 } };
            flags = kHAlignCenter },
        Text { name = "descrip1"; x = 40; y = 90; w = 440; h = 60; font = { "fonts/body", 16, { 0.92, 0.90, 0.82, 1 } } },
        EntryButton(1, 110),
        Text { name = "descrip2"; x = 40; y = 170; w = 440; h = 60; font = { "fonts/body", 16, { 0.92, 0.90, 0.82, 1 } } },
        EntryButton(2, 190),
        Text { name = "centertext2"; x = 20; y = 256; w = 600; h = 24; font = { "fonts/body", 16, { 0.92, 0.90, 0.82, 1 } };
            flags = kHAlignCenter },
        PageButton { name = "gamesite"; x = 260; y = 330; label = "xsell_site";
            command = function() LaunchGameLink(0) end },
        Text { name = "xsell_failed"; x = 20; y = 285; w = 600; h = 20; font = { "fonts/body", 16, { 1, 0.55, 0.45, 1 } };
            flags = kHAlignCenter; label = "xsell_failed" },
        PageButton { name = "xsellclose"; x = 340; y = 312; label = "dialog_close"; close = true; cancel = true },
    },
}
SetWindowVisible("xsell_failed", false)
SetupXSell()
