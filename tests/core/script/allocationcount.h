// Live blocks of the global operator new in this test program, to see that a scenario frees
// every engine object it made.
#pragma once

namespace LF50Test {

long LiveAllocations();

} // namespace LF50Test
