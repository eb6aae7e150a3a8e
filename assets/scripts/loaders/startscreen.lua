-- What the start screen preloads: the pictures the menu and the dialogs it opens draw, packed
-- into one texture atlas. The chapter's pictures load with their scenes.
StartScreen = {
    AsAtlas{ name = "startscreen", "images/menu/*", "images/options/*", "images/dialog/*" },
}
