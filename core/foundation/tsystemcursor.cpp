// The built-in cursor image. The image and its registration come with the platform start-up;
// until then no cursor image is registered.
#include "core/foundation/tsystemcursor.h"

namespace LF50 {

void RegisterSystemCursor()
{
}

} // namespace LF50
