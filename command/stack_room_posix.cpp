/*
 * Reports the soft stack limit; a failed query also counts as no limit.
 */
#include <sys/resource.h>

#include "command/stack_room.h"

std::size_t systemStackLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}
