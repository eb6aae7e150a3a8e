-- The intro movie before the first menu (and before the screen saver's square in its
-- configuration run). Its sound plays solo: effects and music wait until it ends. At the end it
-- closes its dialog, and the main loop goes on; Escape opens the pause dialog meanwhile, and in
-- the screen saver Space ends the movie at once.
MakeDialog {
    name = "introdialog";
    TheoraMovieWindow {
        name = "intro"; x = 0; y = 0; w = kDeviceWidth; h = kDeviceHeight; moviename = "movies/fireflies.mkv";
        size = 160000;
        sound = "movies/fireflies.ogg"; soloSound = true; soundFadeTime = 0.5;
        OnComplete = "PopModal('introdialog')";
    },
}
