// The recording handlers that runtime_tests binds to the window template:
// every handler name of the template, each recording its calls, and a hook
// per name through which a test gives a handler behaviour of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace test {

struct HandlerCall {
  std::string handler;
  EventArgs args;
};

using HandlerHook = std::function<HandlerResult(const EventArgs&)>;

// Calls since the last ClearHandlerCalls, in order.
const std::vector<HandlerCall>& HandlerCalls();
void ClearHandlerCalls();
int CallCount(const std::string& handler);
// The arguments of the latest call of a handler; count -1 when none.
EventArgs LastArgs(const std::string& handler);

// The hook runs inside the handler after the call is recorded; its result is
// the handler's. Without a hook a handler gives no value.
void SetHandlerHook(const std::string& handler, HandlerHook hook);
void ClearHandlerHooks();

}  // namespace test
