// The largest single request made through operator new, for showing that a length field read from a
// damaged file never turns into an allocation of its size.
#include "tests/faults/allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace lexovar::test {

namespace {

std::atomic<size_t> Largest{0};

void* Allocate(size_t size) noexcept {
  size_t seen = Largest.load(std::memory_order_relaxed);
  while (size > seen && !Largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(size_t size) {
  void* memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void ResetLargestAllocation() { Largest.store(0, std::memory_order_relaxed); }

size_t LargestAllocation() { return Largest.load(std::memory_order_relaxed); }

}  // namespace lexovar::test

// Every plain form is replaced, new and delete alike, so that a sanitizer's own forms never meet
// memory of ours: what is taken with malloc goes back with free.
void* operator new(size_t size) { return lexovar::test::AllocateOrThrow(size); }
void* operator new[](size_t size) { return lexovar::test::AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return lexovar::test::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return lexovar::test::Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
