// Saved records read back cut short.
#include "tests/support/recordsupport.h"

#include "game/base/tbuffer.h"
#include "tests/support/logsupport.h"

namespace WispTest {

::testing::AssertionResult EveryPrefixIsRefused(const TBuffer& whole, const std::function<bool(TBuffer&)>& read,
                                                const std::string& logged)
{
    // Lengths run from 0 to one below the full size, so the empty prefix is tried and the whole
    // record is not. A 3-byte record is read at 0, 1 and 2 bytes; an empty record succeeds without
    // calling read.
    for (int32_t length = 0; length < whole.GetSize(); ++length) {
        TBuffer prefix;
        prefix.Assign(whole.GetData(), length);
        TLogCapture log;
        if (read(prefix))
            return ::testing::AssertionFailure() << "the first " << length << " bytes were read";
        // Refusing is not enough: a prefix that read turns down without the expected text in the
        // log fails the check too.
        if (!log.Contains(logged))
            return ::testing::AssertionFailure()
                << "the first " << length << " bytes were refused without \"" << logged << "\" in the log";
    }
    return ::testing::AssertionSuccess();
}

} // namespace WispTest
