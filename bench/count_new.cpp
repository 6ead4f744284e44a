// Counts every operator new, so the benchmark can show that an evaluation
// allocates nothing.
#include <cstdlib>
#include <new>

long g_newCalls = 0;

void* operator new(size_t size) {
  g_newCalls++;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
