-- The quad editor of the developer tools: a grid of small fields over the top left of the screen
-- that edits the corners of the quad it sits in (R resets, S dumps the corners to the log, M
-- flips the 3D mode).
function QuadEditor()
    return Window3DEditor {
        name = "quadeditor"; x = 0; y = 0; w = 90; h = 20;
        font = { "fonts/default", 14, { 1, 1, 1, 1 } };
    }
end
