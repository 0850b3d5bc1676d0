// The handles a process holds, from the system's handle list: Wine's
// GetProcessHandleCount reports 0. -1 when the list cannot be read.
#pragma once

#include <windows.h>

#include <vector>

namespace testutil {

// Takes a snapshot of the system-wide handle table from ntdll and counts the entries whose owner
// is pid.
inline int HandleCount(DWORD pid) {
  struct Entry {
    ULONG pid;
    UCHAR type, flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  static auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  // The buffer is static and keeps its grown size, so later calls start with what sufficed before.
  static std::vector<char> buffer(1 << 20);
  ULONG length = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length)) ==
         kInfoLengthMismatch)
    buffer.resize(buffer.size() * 2);
  if (status != 0) return -1;
  ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  // The entries are pointer-aligned, so they begin one pointer size after the start: offset 8 in a
  // 64-bit build, where four padding bytes follow count.
  const Entry* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(void*));
  int n = 0;
  for (ULONG i = 0; i < count; ++i)
    if (entries[i].pid == pid) ++n;
  return n;
}

}  // namespace testutil
