-- The sample's play metrics beside the session that the game's start-up describes (its session
-- row and progress reports). With the setting "glimmerlog" on, the status block becomes a row of
-- the user folder's "metrics.txt" at once. Without it they are plain values.
SetState("userdatadir", ".")
SetState("LastGameHiScore", 0)
SetState("begin-status", "SampleStarted")
SetState("add-value", "first menu")
SetState("end-status", "SampleStarted")
