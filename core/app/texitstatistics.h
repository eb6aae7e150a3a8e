// The exit statistics: whether play metrics may be posted ("postmetrics" and the post-settings
// file "user:postsettings.xml"), and the requests the shutdown hands to the HTTP request object.
#pragma once

namespace LF50 {

// True when "user:postsettings.xml" disables posting: the "until" attribute of the root's
// "disablepostmetrics" element is negative (for good) or a date YYYYMMDD after today.
bool PostMetricsDisabled();
// False unless "postmetrics" is set and posting is not disabled. At exit, first asks for fresh
// post-settings and answers from them.
bool CheckPostMetrics(bool atExit);
// Posts the text of "user:metrics.txt" (at most 64 KiB) with the game's identity, and logs
// what it posted. Nothing when the file is missing or empty.
void PostExitStatistics();

} // namespace LF50
