#pragma once

#include <cstddef>

// While alive, every operator new that asks for more than the given number of
// bytes throws std::bad_alloc, as when memory runs out. The test program
// replaces the global operator new for this; smaller requests, and Qt's own
// buffers (which come from malloc), are served as usual.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
