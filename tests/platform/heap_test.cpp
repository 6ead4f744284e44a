// The program's heap and its injected failure.
#include <gtest/gtest.h>
#include "platform/core/memory.h"

TEST(Heap, BlocksAreZeroedAndTheNthAllocationFailsOnce) {
  FailNthAllocation(2);
  auto* first = static_cast<unsigned char*>(LocalAllocZeroed(64));
  void* second = LocalAllocZeroed(64);
  void* third = LocalAllocZeroed(64);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(first[i], 0);
  LocalFree(first);
  LocalFree(third);
  FailNthAllocation(1);
  FailNthAllocation(0);  // turned off again before it struck
  void* fourth = LocalAllocZeroed(8);
  EXPECT_NE(fourth, nullptr);
  LocalFree(fourth);
}
