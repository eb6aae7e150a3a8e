-- The chapter's part of the progress save: the HUD's task list as a window block and the chapter's
-- flags as a table of booleans. The load reads the blocks back in the order they were written;
-- the flags come back by themselves.
ChapterFlags = ChapterFlags or {}

function Common_Serialize()
    SerializeWindow("tasks")
    SerializeBoolTable("ChapterFlags")
end

function Common_Deserialize()
    DeserializeWindow("tasks")
end
