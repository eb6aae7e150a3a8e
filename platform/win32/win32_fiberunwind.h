// The exception that unwinds a suspended fiber while it is destroyed. Code on a fiber's stack
// that catches every exception must let this one pass (catch it and rethrow).
#pragma once

struct TFiberUnwind {};
