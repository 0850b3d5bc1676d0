// Texts that the player builds, on the runtime heap.
#include <cstring>

#include "player.h"

char* JoinTexts(const char* a, const char* b, const char* c) {
  const char* parts[] = {a ? a : "", b ? b : "", c ? c : ""};
  size_t total = 0;
  for (const char* p : parts) total += std::strlen(p);
  // The extra byte holds the closing NUL: "C:\m", "\" and "a.mp3" need 4 + 1 + 5 + 1 = 11.
  char* out = static_cast<char*>(RuntimeAlloc(static_cast<int>(total + 1)));
  char* at = out;
  for (const char* p : parts) {
    size_t n = std::strlen(p);
    std::memcpy(at, p, n);
    at += n;
  }
  *at = '\0';
  return out;
}

void ReplaceText(char*& global, char* text) {
  // The old text goes first, so the new one must not point into it.
  RuntimeFree(global);
  global = text;
}
