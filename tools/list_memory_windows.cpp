#include <new>

#include "tools/list_memory.h"

// The heap takes blocks this big straight from the system already.

char* allocateListBlock(std::size_t size) {
    return static_cast<char*>(::operator new(size));
}

void releaseListBlock(char* block, std::size_t) {
    ::operator delete(block);
}
