// Linked into the test programs that play sound: asks main() for a private sound server.
#include "soundserver.h"

namespace {
const bool g_requested = (RequestTestSoundServer(), true);
}
