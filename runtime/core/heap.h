// The runtime heap: blocks for texts and pictures handed to the program.
// Freeing nullptr or an address inside a registered constant range (the
// program's own data) does nothing.
#pragma once

#include <cstddef>

namespace core {

void RegisterConstantRange(const void* begin, const void* end);
// Called with the size when a block cannot be had; expected not to return.
void SetHeapExhaustedHandler(void (*handler)(int size));
void* HeapAllocate(int size);  // size < 0 counts as exhausted
void HeapRelease(const void* block);
bool IsConstant(const void* p);
size_t HeapBlocksInUse();

// A copy of n bytes plus a NUL, on the heap; nullptr when n == 0.
char* HeapCopyText(const char* text, int n);
unsigned char* HeapCopyBytes(const unsigned char* data, int n);

}  // namespace core
