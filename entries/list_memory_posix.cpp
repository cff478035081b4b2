#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "entries/list_memory.h"

namespace {

// The size of a transparent huge page on the machines vql runs on.
constexpr std::size_t hugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

std::size_t mappedLength(std::size_t size) {
    return roundUp(size, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

}  // namespace

char* allocateListBlock(std::size_t size) {
    const std::size_t length = mappedLength(size);
    // A huge page needs an aligned start: map one huge page more, then give back both ends.
    const std::size_t slack = length >= hugePage ? hugePage : 0;
    void* const mapped =
        mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        // As operator new does: the program's handler first, if it has one.
        if (const std::new_handler handler = std::get_new_handler(); handler != nullptr) {
            handler();
        }
        throw std::bad_alloc();
    }
    char* const raw = static_cast<char*>(mapped);
    if (slack == 0) {
        return raw;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    char* const block = raw + (roundUp(address, hugePage) - address);
    if (block != raw) {
        munmap(raw, static_cast<std::size_t>(block - raw));
    }
    if (const std::size_t tail = static_cast<std::size_t>(raw + length + slack - (block + length));
        tail > 0) {
        munmap(block + length, tail);
    }
    // Only advice: where large pages are off, the block works with small ones.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

std::size_t listBlockCapacity(std::size_t size) {
    return mappedLength(size);
}

char* resizeListBlock(char* block, std::size_t oldSize, std::size_t newSize) {
    void* const moved = mremap(block, mappedLength(oldSize), mappedLength(newSize), MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        // As allocateListBlock does when there is no memory.
        char* const copy = allocateListBlock(newSize);
        std::memcpy(copy, block, oldSize);
        releaseListBlock(block, oldSize);
        return copy;
    }
    return static_cast<char*>(moved);
}

void releaseListBlock(char* block, std::size_t size) {
    munmap(block, mappedLength(size));
}
