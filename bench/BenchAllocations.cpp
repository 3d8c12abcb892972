// Counts the program's allocations (malloc, calloc, realloc and, through them, operator new),
// so a benchmark can tell how many allocations filling a grid made per cell.
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);

namespace {
std::atomic<uint64_t> allocations{0};
}

__attribute__((visibility("default"))) void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
__attribute__((visibility("default"))) void* realloc(void* pointer, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
__attribute__((visibility("default"))) void free(void* pointer) {
    __libc_free(pointer);
}
uint64_t lxbench_allocation_count() {
    return allocations.load(std::memory_order_relaxed);
}
}
