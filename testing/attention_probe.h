#pragma once

#include "console/signals.h"

// Test-only: while it lives, attention is wanted all the time and attendToSignals calls
// land here, counted, instead of at a console; afterwards neither is so.
class AttentionProbe {
  public:
    AttentionProbe() {
        setAttentionHook(&count, this);
        signals_detail::attentionWanted.store(true);
    }
    ~AttentionProbe() {
        signals_detail::attentionWanted.store(false);
        signals_detail::outputWaiting = false;
        setAttentionHook(nullptr, nullptr);
    }
    AttentionProbe(const AttentionProbe&) = delete;
    AttentionProbe& operator=(const AttentionProbe&) = delete;

    // How often attendToSignals has called for attention.
    int calls() const { return calls_; }

  private:
    static void count(void* probe) {
        ++static_cast<AttentionProbe*>(probe)->calls_;
        signals_detail::attentionWanted.store(true);
    }

    int calls_ = 0;
};
