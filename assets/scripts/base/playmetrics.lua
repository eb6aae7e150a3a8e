-- The sample's play metrics. With the setting "glimmerlog" on, these blocks become rows of the
-- user folder's "metrics.txt": the status row at once, "Progress-15" once the total play time
-- passes 15 minutes, and the session row when the game ends. Without it they are plain values.
SetState("userdatadir", ".")
SetState("SessionTime", 1)
SetState("LastGameHiScore", 0)
SetState("begin-session", "SessionData")
SetState("add-value", GetConfig("version", "sample"))
SetState("add-timer", "SessionTime")
SetState("add-state", "LastGameHiScore")
SetState("end-session", "SessionData")
SetState("begin-elapsed(15)", "Progress-15")
SetState("add-state", "LastGameHiScore")
SetState("end-elapsed(15)", "Progress-15")
SetState("begin-status", "SampleStarted")
SetState("add-value", "start screen")
SetState("end-status", "SampleStarted")
