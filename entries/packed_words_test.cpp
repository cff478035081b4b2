#include "entries/packed_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words of a list read back one by one.
std::vector<std::string> contents(const PackedWords& words) {
    std::vector<std::string> read(words.size());
    for (std::uint64_t index = 0; index < words.size(); ++index) {
        words.forEachPiece(index, [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            read[index] += piece;
        });
    }
    return read;
}

TEST(PackedWords, EveryWordComesBackWhereverTheBlockEdgesFall) {
    const std::vector<std::string> words = {
        "a", "bb", "ccc", "dddd", "eeeeeeeeeeeee", "f", std::string(100, 'g'), "h"};
    for (const std::size_t blockSize : {1, 2, 3, 4, 7, 64, 1 << 20}) {
        PackedWords list(blockSize);
        for (const std::string& word : words) {
            // Some words arrive in several pieces, as a word read across input buffers does.
            list.append(std::string_view(word).substr(0, word.size() / 2));
            list.append(std::string_view(word).substr(word.size() / 2));
            list.finishWord();
        }
        EXPECT_EQ(contents(list), words) << "block size " << blockSize;
    }
}

TEST(PackedWords, TheWordBeingBuiltCanBeTestedAndThrownAway) {
    for (const std::size_t blockSize : {1, 3, 5, 64}) {
        PackedWords list(blockSize);
        EXPECT_TRUE(list.unfinishedWordIs(""));
        list.append("do");
        list.append("ne");
        EXPECT_TRUE(list.unfinishedWordIs("done")) << blockSize;
        EXPECT_FALSE(list.unfinishedWordIs("don")) << blockSize;
        EXPECT_FALSE(list.unfinishedWordIs("doneX")) << blockSize;
        list.finishWord();
        list.append("xy");
        list.append("done");
        EXPECT_FALSE(list.unfinishedWordIs("done")) << blockSize;
        EXPECT_TRUE(list.unfinishedWordIs("xydone")) << blockSize;
        list.abandonWord();
        EXPECT_TRUE(list.unfinishedWordIs("")) << blockSize;
        list.append("last");
        list.finishWord();
        EXPECT_EQ(contents(list), (std::vector<std::string>{"done", "last"})) << blockSize;
    }
}

// Words that end exactly where a block ends, one byte short of it and one past it, with the
// closing "done" thrown away right at the edge, as the picker does.
TEST(PackedWords, WordsEndingAtABlockEdgeAndDoneThrownAwayThere) {
    for (const std::size_t blockSize : {3, 4, 5}) {
        for (const std::string& word :
             {std::string("ab"), std::string("abc"), std::string("abcd")}) {
            PackedWords list(blockSize);
            for (int i = 0; i < 3; ++i) {
                list.append(word);
                list.finishWord();
            }
            list.append("done");
            ASSERT_TRUE(list.unfinishedWordIs("done")) << blockSize << word;
            list.abandonWord();
            list.append("x");
            list.finishWord();
            EXPECT_EQ(contents(list), (std::vector<std::string>{word, word, word, "x"}))
                << "block size " << blockSize << ", word " << word;
        }
    }
}

// Many words found in one pass, from the place the last one was found, as the command's
// picks are: the same words as one by one, also where words cross block edges.
TEST(PackedWords, FindingManyWordsInOnePassFindsEachOne) {
    const std::vector<std::string> words = {
        "a", "bb", "ccc", "dddd", "eeeeeeeeeeeee", "f", std::string(100, 'g'), "h", "ii"};
    const std::vector<std::uint64_t> indices = {0, 0, 1, 3, 3, 4, 5, 6, 7, 8, 8};
    for (const std::size_t blockSize : {1, 2, 3, 4, 7, 64}) {
        PackedWords list(blockSize);
        for (const std::string& word : words) {
            list.append(word);
            list.finishWord();
        }
        std::vector<PackedWords::Place> places(indices.size());
        list.findWords(indices, places);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            std::string found;
            list.forEachPieceAt(places[i], [&found](std::string_view piece) { found += piece; });
            EXPECT_EQ(found, words[indices[i]]) << "block size " << blockSize << ", index " << i;
        }
    }
}

}  // namespace
