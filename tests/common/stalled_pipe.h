// A named pipe whose server takes the connection and never writes: a read of
// its client end blocks, as a read of a share that has stopped answering
// does. Closing the server ends the read (broken pipe).
#pragma once

#include <windows.h>

#include <string>

namespace testutil {

class StalledPipe {
 public:
  StalledPipe() {
    static int serial = 0;
    path_ = "\\\\.\\pipe\\lanxian-stalled-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    server_ = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                               1, 4096, 4096, 0, nullptr);
  }
  ~StalledPipe() { Close(); }
  StalledPipe(const StalledPipe&) = delete;
  StalledPipe& operator=(const StalledPipe&) = delete;

  bool Created() const { return server_ != INVALID_HANDLE_VALUE; }
  // What a client opens with CreateFileA.
  const std::string& Path() const { return path_; }
  // Takes the connection of a client that has opened the pipe already;
  // false (without waiting) when none has.
  bool Accept() {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool connected = false;
    if (ConnectNamedPipe(server_, &ov)) {
      connected = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      CancelIo(server_);
      DWORD n;
      GetOverlappedResult(server_, &ov, &n, TRUE);
    }
    CloseHandle(ov.hEvent);
    return connected;
  }
  void Close() {
    if (server_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(server_);
    server_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string path_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
};

}  // namespace testutil
