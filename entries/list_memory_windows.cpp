#include <cstring>
#include <new>

#include "entries/list_memory.h"

// The heap takes blocks this big straight from the system already.

char* allocateListBlock(std::size_t size) {
    return static_cast<char*>(::operator new(size));
}

std::size_t listBlockCapacity(std::size_t size) {
    return size;
}

char* resizeListBlock(char* block, std::size_t oldSize, std::size_t newSize) {
    char* const copy = allocateListBlock(newSize);
    std::memcpy(copy, block, oldSize);
    releaseListBlock(block, oldSize);
    return copy;
}

void releaseListBlock(char* block, std::size_t) {
    ::operator delete(block);
}
