// The runtime heap: malloc-based blocks with a small header, so that the
// count of blocks in use can be kept and foreign pointers recognised.
#include "heap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace core {
namespace {

// Larger requests are taken as a fault of the caller, not tried.
constexpr int kMaxBlockSize = 1 << 30;
constexpr uint32_t kLiveMagic = 0x4B4C4248;  // "HBLK"

struct alignas(16) BlockHeader {
  uint32_t magic;
  int32_t size;
};

struct ConstantRange {
  uintptr_t begin, end;
};

std::mutex g_rangesLock;
std::vector<ConstantRange> g_constantRanges;
std::atomic<void (*)(int)> g_exhaustedHandler{nullptr};
std::atomic<size_t> g_blocksInUse{0};

void* Exhausted(int size) {
  if (auto handler = g_exhaustedHandler.load()) handler(size);
  else std::abort();
  return nullptr;  // only when a handler chose to return (tests)
}

}  // namespace

void RegisterConstantRange(const void* begin, const void* end) {
  auto b = reinterpret_cast<uintptr_t>(begin), e = reinterpret_cast<uintptr_t>(end);
  if (b >= e) return;
  std::lock_guard lock(g_rangesLock);
  g_constantRanges.push_back({b, e});
}

void SetHeapExhaustedHandler(void (*handler)(int size)) { g_exhaustedHandler = handler; }

bool IsConstant(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  std::lock_guard lock(g_rangesLock);
  for (const ConstantRange& r : g_constantRanges)
    if (a >= r.begin && a < r.end) return true;
  return false;
}

void* HeapAllocate(int size) {
  if (size < 0 || size > kMaxBlockSize) return Exhausted(size);
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + static_cast<size_t>(size)));
  if (!header) return Exhausted(size);
  header->magic = kLiveMagic;
  header->size = size;
  ++g_blocksInUse;
  return header + 1;
}

void HeapRelease(const void* block) {
  if (!block || IsConstant(block)) return;
  auto* header = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block)) - 1;
  if (header->magic != kLiveMagic) return;  // not a block of this heap
  header->magic = 0;
  --g_blocksInUse;
  std::free(header);
}

size_t HeapBlocksInUse() { return g_blocksInUse.load(); }

char* HeapCopyText(const char* text, int n) {
  if (n == 0) return nullptr;
  if (n < 0 || n >= kMaxBlockSize) return static_cast<char*>(Exhausted(n));
  auto* copy = static_cast<char*>(HeapAllocate(n + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  return copy;
}

unsigned char* HeapCopyBytes(const unsigned char* data, int n) {
  if (n == 0) return nullptr;
  auto* copy = static_cast<unsigned char*>(HeapAllocate(n));
  if (!copy) return nullptr;
  std::memcpy(copy, data, static_cast<size_t>(n));
  return copy;
}

}  // namespace core
