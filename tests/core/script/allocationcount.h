// Heap use of this test program, to see that a scenario frees every object it made.
#pragma once

namespace WispTest {

// A figure that is the same again once everything allocated since is freed: live blocks of
// the global operator new, or bytes in use under AddressSanitizer (whose allocator keeps its
// own operator new).
long HeapInUse();

} // namespace WispTest
