#pragma once

#include <cstddef>
#include <memory>

// Memory for the blocks of a long word list, straight from the system rather than the heap,
// so that a big block can be backed by large pages where the system offers them: filling
// a hundred megabytes then costs a few page faults instead of tens of thousands.

// A block of at least size bytes, not cleared; when there is no memory, what operator new
// does then (the new-handler, else std::bad_alloc).
char* allocateListBlock(std::size_t size);
// Makes a block that allocateListBlock (or this) returned for oldSize hold newSize bytes,
// keeping its first oldSize; returns where it is now. Where the system can, the pages move
// rather than being copied, so the old and new block are never both in memory. When there
// is no memory, as allocateListBlock.
char* resizeListBlock(char* block, std::size_t oldSize, std::size_t newSize);
// How many bytes a block asked for with size really has: as many as the system hands out in
// whole (pages on POSIX systems).
std::size_t listBlockCapacity(std::size_t size);
// Gives back a block that allocateListBlock returned for the same size.
void releaseListBlock(char* block, std::size_t size);

// Gives a block back with the size it was asked for: the deleter of ListBlock.
struct ListBlockRelease {
    std::size_t size;
    void operator()(char* bytes) const { releaseListBlock(bytes, size); }
};
// A block of list memory that gives itself back; get_deleter().size is the size asked for.
using ListBlock = std::unique_ptr<char[], ListBlockRelease>;
// A new block of at least size bytes, as allocateListBlock.
inline ListBlock newListBlock(std::size_t size) {
    return ListBlock(allocateListBlock(size), ListBlockRelease{size});
}
