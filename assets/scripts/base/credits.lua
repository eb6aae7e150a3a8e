-- The credits page of the sample, opened from the first menu: credits.txt scrolling in its
-- columns on a night panel, with the sample lantern beside it, and a button back (Escape presses
-- it too). The lantern's window covers the screen, so that its model units are the screen's
-- pixels (y down).
MakeDialog {
    Window {
        name = "creditspage"; x = 0; y = 0; w = 1024; h = 768;
        Bitmap { name = "creditspanel"; x = 212; y = 36; image = "images/options/credits_panel" },
        CreditsWindow {
            name = "credits"; x = 232; y = 60; w = 560; h = 600; file = "credits.txt";
            font = "fonts/body"; fontsize = 20; time = 30000; intropause = 1500;
            columnwidth = 240; columngap = 40;
            fontcolor = { 0.92, 0.90, 0.82, 1 }; headercolor = { 1, 0.76, 0.36, 1 };
        },
        GameItem3D {
            name = "creditslantern"; x = 0; y = 0; w = 1024; h = 768;
            model = "models/lantern.p3d<lantern>";
            modelPos = { x = 900, y = 300, z = 0.5 }; scaleXYZ = { x = 60, y = -60, z = 0.1 };
            rotation = { y = 1, angle = 35 };
        },
        Button {
            name = "creditsclose"; x = 452; y = 700; w = 120; h = 36; close = true; cancel = true;
            graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
            rolloversound = "sounds/click";
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "dialog_close" },
        },
    },
}
