-- What the start screen preloads. First the files of the faces every text is drawn in, which the
-- loader reads whole before anything else, so that no frame reads a font file when a text first
-- shows (a face's description comes in with it: a mask would take it as a picture). Then the
-- pictures the menu and the dialogs it opens draw, packed into one texture atlas, which stays for
-- the whole run (the pause, the options and the end card draw from it in play). The menu's own
-- large pictures (its backdrop and title, the credits', the player list's and the other games'
-- panels) load with their windows instead, so that play does not keep them. The chapter's
-- pictures load with their scenes.
StartScreenFaces = {
    "fonts/default.ttf", "fonts/body.ttf", "fonts/title.ttf", "-fonts/title.ttf.xml",
}
StartScreen = {
    AsAtlas{ name = "startscreen", "images/menu/*", "images/options/*", "images/dialog/*",
             "-images/menu/background.png", "-images/menu/title.png", "-images/menu/panel_tall.png",
             "-images/options/credits_panel.png", "-images/options/page_panel.png" },
}
