#include "console/arguments.h"

ProgramArguments::ProgramArguments(int argc, char* argv[]) {
    // The bytes as they came: a POSIX system gives no encoding to check them against.
    for (int i = 1; i < argc; ++i) {
        pointers_.push_back(argv[i]);
    }
}
