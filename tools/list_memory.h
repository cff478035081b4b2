#pragma once

#include <cstddef>

// Memory for the blocks of a long word list, straight from the system rather than the heap,
// so that a big block can be backed by large pages where the system offers them: filling
// a hundred megabytes then costs a few page faults instead of tens of thousands.

// A block of at least size bytes, not cleared; when there is no memory, what operator new
// does then (the new-handler, else std::bad_alloc).
char* allocateListBlock(std::size_t size);
// Gives back a block that allocateListBlock returned for the same size.
void releaseListBlock(char* block, std::size_t size);
