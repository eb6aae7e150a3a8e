-- What the square reads ahead for its close-ups once its opening is under way: the well's
-- close-up and the pictures of its items. They decode on the loader while the player looks at
-- the square, so that a click on the well shows its close-up without first holding the frame for
-- its picture. Held while the chapter plays, they go when the player leaves it for the menu.
ReadAhead()
SquareCloseUps = {
    "images/chapter/wellcloseup.png", "images/chapter/items/bucket.png", "images/chapter/winch/*",
}
