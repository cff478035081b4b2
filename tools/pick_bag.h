#pragma once

#include "command/command.h"

// pick with --bag NAME, --left or --empty: entries drawn so that none comes twice in a round
// of the bag, across runs; what a round has left; forgetting a bag. The manual's RANDOMNESS
// says what it draws.

// Whether the command line asks for a bag's form of pick.
bool picksFromBag(const CommandArguments& arguments);

// Runs that form: checks the options and the name (exitUsage), reads the entries, takes the
// bag's lock, draws, sends the results and only then records them in the bag; a bag that
// cannot be used or is refused throws CommandError with exitFailure.
void runBagPick(CommandContext& context, const CommandArguments& arguments);
