#include "entries/kept_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/attention_probe.h"

namespace {

// Sources of every size, kept in blocks small enough that pieces run across them: each comes
// back whole, in order, and apart from the others.
TEST(KeptInput, GivesBackEverySourceAsItWasKept) {
    for (const std::size_t blockSize : {1, 3, 7, 1 << 20}) {
        KeptInput kept(blockSize);
        const std::vector<std::vector<std::string>> sources = {
            {"abc", "", "defgh"}, {}, {std::string(20, 'x'), "y"}, {"z"}};
        for (const auto& pieces : sources) {
            kept.startSource();
            for (const std::string& piece : pieces) {
                kept.keep(piece);
            }
        }
        std::vector<std::string> replayed;
        kept.replay([&replayed] { replayed.emplace_back(); },
                    [&replayed](std::string_view piece) { replayed.back().append(piece); });
        EXPECT_EQ(replayed,
                  (std::vector<std::string>{"abcdefgh", "", std::string(20, 'x') + "y", "z"}))
            << blockSize;
    }
}

// Going through gigabytes of kept input again takes a while: each piece given back attends to
// signals first, so that a signal is acted on before the next one is taken.
TEST(KeptInput, AttendsToSignalsAtEveryPieceGivenBack) {
    KeptInput kept(16);
    kept.startSource();
    for (int piece = 0; piece < 10; ++piece) {
        kept.keep("0123456789");
    }
    const AttentionProbe probe;
    int given = 0;
    kept.replay([] {},
                [&](std::string_view) {
                    EXPECT_EQ(probe.calls(), given + 1) << "attended to before piece " << given;
                    ++given;
                });
    EXPECT_GT(given, 0);
    EXPECT_EQ(probe.calls(), given);
}

}  // namespace
