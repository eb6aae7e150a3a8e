-- What the start screen preloads: its small images, packed into one texture atlas.
StartScreen = {
    AsAtlas{ name = "startscreen", "images/*" },
}
