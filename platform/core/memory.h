// The program's heap: zero-filled blocks, released once by their owner.
#pragma once
#include <cstddef>

void* LocalAllocZeroed(size_t bytes);  // nullptr when it fails
void LocalFree(void* block);

// For tests and fault runs: the n-th allocation from now fails (1 = the next
// one); 0 turns that off.
void FailNthAllocation(int n);
