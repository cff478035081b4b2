// Compiled, never linked, by the CommandOptions.*Compile* tests (CMakeLists.txt) with
// VQL_LOOKUP set to a tool's lookup of an option: one the catalogue has compiles, a misspelt
// one or one of another kind does not.

#include "command/command.h"

// The lookup under test.
void lookUp(const CommandArguments& arguments) {
    static_cast<void>(VQL_LOOKUP);
}
