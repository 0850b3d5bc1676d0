// File search, one entry per call: FindFirstFileA / FindNextFileA behind a
// handle that the caller keeps (0 while no search is open).
#include <cstring>

#include "../core/heap.h"
#include "internal.h"

namespace {

HANDLE AsHandle(FindHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// With the attribute left out every entry but a directory is taken, whatever
// its other attributes. With an attribute given, plain files are always
// taken, and directories, hidden and system entries only when it asks for
// them; "." and ".." never are.
bool Takes(const WIN32_FIND_DATAA& entry, int attribute, bool attributeOmitted) {
  const DWORD a = entry.dwFileAttributes;
  if (attributeOmitted) return !(a & FILE_ATTRIBUTE_DIRECTORY);
  if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) return false;
  const DWORD special = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (a & special & ~static_cast<DWORD>(attribute)) == 0;
}

// Ends the search in handle: absent, handle 0.
char* RunOut(FindHandle& handle) {
  FindClose(AsHandle(handle));
  handle = 0;
  return nullptr;
}

}  // namespace

char* FindFile(const char* pattern, int attribute, bool attributeOmitted, FindHandle& handle) {
  WIN32_FIND_DATAA entry;
  if (pattern && *pattern) {
    CloseFindHandle(handle);
    handle = 0;
    const HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    handle = reinterpret_cast<FindHandle>(search);
  } else {
    if (!handle) return nullptr;
    if (!FindNextFileA(AsHandle(handle), &entry)) return RunOut(handle);
  }
  while (!Takes(entry, attribute, attributeOmitted))
    if (!FindNextFileA(AsHandle(handle), &entry)) return RunOut(handle);
  entry.cFileName[MAX_PATH - 1] = '\0';
  return core::HeapCopyText(entry.cFileName, static_cast<int>(std::strlen(entry.cFileName)));
}

void CloseFindHandle(FindHandle handle) {
  if (handle) FindClose(AsHandle(handle));
}
