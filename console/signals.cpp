#include "console/signals.h"

#include <utility>

namespace {

std::function<void()>& beforeDying() {
    static std::function<void()> hook;
    return hook;
}

void (*attentionHook)(void*) = nullptr;
void* attentionContext = nullptr;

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

void setAttentionHook(void (*hook)(void*), void* context) {
    attentionHook = hook;
    attentionContext = hook != nullptr ? context : nullptr;
}

void* attentionHookContext() {
    return attentionContext;
}

void attendNow() {
    // Cleared first: what comes while the hook runs sets it again.
    signals_detail::attentionWanted.store(false);
    if (attentionHook != nullptr) {
        attentionHook(attentionContext);
        return;
    }
    if (const int signal = pendingSignal(); signal != 0) {
        dieOfSignal(signal);
    }
    if (stopRequested()) {
        stopUntilContinued();
    }
}
