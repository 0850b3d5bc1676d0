// The program side of runtime_tests: a recording handler for every handler
// name of the window template, and a start routine for completeness.
#include "test_handlers.h"

#include "tests/common/handler_names.h"

#include <array>
#include <map>
#include <utility>

namespace test {
namespace {

constexpr const auto& kNames = testutil::kTemplateHandlerNames;
constexpr int kCount = testutil::kTemplateHandlerCount;

std::vector<HandlerCall>& Calls() {
  static std::vector<HandlerCall> calls;
  return calls;
}

std::map<std::string, HandlerHook>& Hooks() {
  static std::map<std::string, HandlerHook> hooks;
  return hooks;
}

HandlerResult Record(const char* name, const EventArgs& args) {
  Calls().push_back({name, args});
  auto it = Hooks().find(name);
  if (it == Hooks().end() || !it->second) return {};
  HandlerHook hook = it->second;  // a copy: the hook may replace itself
  return hook(args);
}

template <int N>
HandlerResult Recorder(const EventArgs& args) {
  return Record(kNames[N], args);
}

template <int... N>
constexpr std::array<HandlerEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>) {
  return {HandlerEntry{kNames[N], &Recorder<N>}...};
}

}  // namespace

const std::vector<HandlerCall>& HandlerCalls() { return Calls(); }
void ClearHandlerCalls() { Calls().clear(); }

int CallCount(const std::string& handler) {
  int n = 0;
  for (const auto& c : Calls()) n += c.handler == handler;
  return n;
}

EventArgs LastArgs(const std::string& handler) {
  for (auto it = Calls().rbegin(); it != Calls().rend(); ++it)
    if (it->handler == handler) return it->args;
  EventArgs none;
  none.count = -1;
  return none;
}

void SetHandlerHook(const std::string& handler, HandlerHook hook) { Hooks()[handler] = std::move(hook); }
void ClearHandlerHooks() { Hooks().clear(); }

}  // namespace test

const HandlerTable& ProgramHandlers() {
  static const auto entries = test::MakeEntries(std::make_integer_sequence<int, test::kCount>{});
  static const HandlerTable table{entries.data(), static_cast<int>(entries.size())};
  return table;
}

// Not called by the tests, which drive the runtime step by step; here so the
// program's side of the runtime interface is complete.
int ProgramStart() {
  InitRuntime();
  LoadStartWindow("");
  RunMessageLoop();
  return 0;
}
