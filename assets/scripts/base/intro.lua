-- The intro movie before the first menu. Its sound plays solo: effects and music wait until it
-- ends. At the end it closes its dialog, and the main loop opens the first menu; Escape opens the
-- pause dialog meanwhile.
MakeDialog {
    name = "introdialog";
    TheoraMovieWindow {
        name = "intro"; x = 0; y = 0; w = 1024; h = 768; moviename = "movies/fireflies.mkv"; size = 160000;
        sound = "movies/fireflies.ogg"; soloSound = true; soundFadeTime = 0.5;
        OnComplete = "PopModal('introdialog')";
    },
}
