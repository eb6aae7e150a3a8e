-- What the square reads ahead while the player looks at it. Its close-ups once its opening is
-- under way: the well's close-up and the pictures of its items, so that a click on the well shows
-- its close-up without first holding the frame for its picture; and the cellar door's open
-- picture, whose size the door takes when the lantern opens it. Held while the chapter plays,
-- they go when the player leaves it for the menu.
ReadAhead()
SquareCloseUps = {
    "images/chapter/wellcloseup.png", "images/chapter/items/bucket.png", "images/chapter/winch/*",
    "images/chapter/items/cellardoor_open.png",
}
-- The cellar below once the square's door is open: its picture, its items and covers and the
-- glows of its search's sparkles (which the square's fireflies let go as it hides), so that the
-- way down shows the cellar without first holding the frame for them. On the way down the
-- cellar's windows take them over.
CellarBelow = {
    "images/chapter/cellar.png", "images/chapter/cellar/*", "images/fireflies/*",
}
