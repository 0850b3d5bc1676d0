// The runtime heap: counting, constant ranges, exhaustion.
#include <gtest/gtest.h>

#include <cstring>

#include "core/heap.h"

namespace {

// Checks allocation, release and copying by comparing the count of blocks in use before and after
// each step. The fixture installs a handler that records the refused size and returns, so a failed
// allocation comes back as null. The two globals carry that record into the test bodies, and only
// the call count is cleared before each test.
int g_exhaustedSize = 0;
int g_exhaustedCalls = 0;
void RecordExhausted(int size) {
  g_exhaustedSize = size;
  ++g_exhaustedCalls;
}

class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    g_exhaustedCalls = 0;
    core::SetHeapExhaustedHandler(RecordExhausted);
  }
  void TearDown() override { core::SetHeapExhaustedHandler(nullptr); }
};

TEST_F(Heap, BlocksAreCountedUntilReleased) {
  // Later counts are taken relative to this one, so blocks already held elsewhere do not matter.
  const size_t before = core::HeapBlocksInUse();
  void* a = core::HeapAllocate(10);
  void* b = core::HeapAllocate(0);  // a block all the same
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  std::memset(a, 0x5A, 10);
  EXPECT_EQ(core::HeapBlocksInUse(), before + 2);
  core::HeapRelease(a);
  core::HeapRelease(b);
  EXPECT_EQ(core::HeapBlocksInUse(), before);
  EXPECT_EQ(g_exhaustedCalls, 0);
}

TEST_F(Heap, ReleasingNothingOrConstantDataDoesNothing) {
  static const unsigned char kConstant[64] = {1, 2, 3};
  // Nothing here unregisters the range, so the array is static and outlives the test.
  core::RegisterConstantRange(kConstant, kConstant + sizeof kConstant);
  const size_t before = core::HeapBlocksInUse();
  core::HeapRelease(nullptr);
  core::HeapRelease(kConstant);
  core::HeapRelease(kConstant + 63);
  EXPECT_EQ(core::HeapBlocksInUse(), before);
  EXPECT_EQ(kConstant[0], 1);
  EXPECT_TRUE(core::IsConstant(kConstant + 10));
  EXPECT_FALSE(core::IsConstant(kConstant + sizeof kConstant));  // end is exclusive
  void* block = core::HeapAllocate(4);
  EXPECT_FALSE(core::IsConstant(block));
  core::HeapRelease(block);
}

TEST_F(Heap, ImpossibleSizesReportTheSize) {
  // Two negative sizes and the largest int; each must reach the handler once, unchanged.
  for (int size : {-1, -100000, 0x7fffffff}) {
    g_exhaustedCalls = 0;
    const size_t before = core::HeapBlocksInUse();
    EXPECT_EQ(core::HeapAllocate(size), nullptr);  // only because the handler returned
    EXPECT_EQ(g_exhaustedCalls, 1) << size;
    EXPECT_EQ(g_exhaustedSize, size);
    EXPECT_EQ(core::HeapBlocksInUse(), before);
  }
}

TEST_F(Heap, CopiesOwnTheirBytes) {
  char source[] = "abc\0def";
  // Length 7 runs past the NUL inside the text; a copy stopping there would hold only "abc".
  char* text = core::HeapCopyText(source, 7);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::memcmp(text, source, 7), 0);
  EXPECT_EQ(text[7], '\0');
  source[0] = 'X';
  EXPECT_EQ(text[0], 'a');
  const unsigned char bytes[3] = {0, 255, 7};
  unsigned char* copy = core::HeapCopyBytes(bytes, 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, bytes, 3), 0);
  // Length 0 gives null without calling the handler, unlike HeapAllocate(0), which gives a block.
  EXPECT_EQ(core::HeapCopyText("x", 0), nullptr);
  EXPECT_EQ(core::HeapCopyBytes(bytes, 0), nullptr);
  core::HeapRelease(text);
  core::HeapRelease(copy);
  EXPECT_EQ(g_exhaustedCalls, 0);
}

}  // namespace
