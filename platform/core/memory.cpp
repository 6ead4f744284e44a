// The program's heap, with an injectable failure for fault runs.
#include <atomic>
#include <cstdlib>
#include "platform/core/memory.h"

namespace {
std::atomic<int> g_failCountdown{0};  // 0: off; n: the n-th allocation from now fails
}

void* LocalAllocZeroed(size_t bytes) {
  int n = g_failCountdown.load();
  while (n > 0 && !g_failCountdown.compare_exchange_weak(n, n - 1)) {}
  if (n == 1) return nullptr;
  return std::calloc(1, bytes ? bytes : 1);
}

void LocalFree(void* block) { std::free(block); }

void FailNthAllocation(int n) { g_failCountdown = n > 0 ? n : 0; }
