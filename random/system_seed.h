#pragma once

#include "random/chacha20.h"

// A key from the system's own random source (32 bytes), so that runs started in the same
// instant still differ and none can be foretold from another. Throws std::runtime_error
// with the system's words when the system gives none.
ChaCha20Key systemKey();
