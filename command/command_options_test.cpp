#include "command/command_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The catalogue's own check refuses an option whose long name or letter another one has;
// options without a letter do not clash by having none.
TEST(CommandOptionCatalogue, RefusesANameOrLetterGivenTwice) {
    const struct {
        std::vector<CommandOption> options;
        bool unique;
    } cases[] = {
        {{{.name = "count", .letter = 'n'}, {.name = "repeat", .letter = 'r'}}, true},
        {{{.name = "odds"}, {.name = "size"}}, true},
        {{{.name = "count", .letter = 'n'}, {.name = "count", .letter = 'c'}}, false},
        {{{.name = "count"}, {.name = "repeat"}, {.name = "count"}}, false},
        {{{.name = "count", .letter = 'n'}, {.name = "number", .letter = 'n'}}, false},
        {{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesAndLettersUnique(c.options), c.unique)
            << c.options.size() << " options, first "
            << (c.options.empty() ? "" : c.options[0].name);
    }
    EXPECT_TRUE(namesAndLettersUnique(commandOptionList));
}

}  // namespace
