#include "console/signals.h"

#include <utility>

namespace {

std::function<void()>& beforeDying() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void setBeforeDying(std::function<void()> hook) {
    beforeDying() = std::move(hook);
}

void runBeforeDying() {
    // Taken out first, so that it runs once even if it should end up here again.
    const std::function<void()> hook = std::exchange(beforeDying(), nullptr);
    if (hook) {
        hook();
    }
}
