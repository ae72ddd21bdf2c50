/*
 * Replaces the global operator new and delete so that a test can make large requests fail. The
 * forms of new defined here go through allocate(), which checks one process-wide limit before it
 * calls malloc, and the forms of delete hand the block to free. An AllocationLimit sets that limit
 * for all threads and its destructor puts it back to 0, so limits do not nest.
 */
#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: no limit.
std::atomic<std::size_t> g_limit{0};

void* allocate(std::size_t bytes) {
    const std::size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit != 0 && bytes > limit) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory here.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t bytes) {
    g_limit = bytes;
}

AllocationLimit::~AllocationLimit() {
    g_limit = 0;
}

void* operator new(std::size_t bytes) {
    return allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
