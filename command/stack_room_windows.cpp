#include <windows.h>

#include "command/stack_room.h"

std::size_t systemStackLimit() {
    // The main thread's whole reserve, from its lowest page to its top.
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
}
