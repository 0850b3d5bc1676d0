// The timer element: a periodic tick on the main window's message queue.
#include "window.h"

namespace rtw {
namespace {

// Wraps SetTimer on the main window with an identifier of its own.
class TimerControl : public Control {
 public:
  TimerControl(const core::ControlDef& def, UINT_PTR id) : Control(def) { timerId = id; }

  bool Create(HWND) override {
    if (props.interval < 0) props.interval = 0;
    Arm();
    return true;
  }

  std::optional<PropertyValue> ReadOwn(int k) override {
    if (k == 0) return IntValue(props.interval);
    return std::nullopt;
  }

  void WriteOwn(int k, const WriteValue& v) override {
    if (k != 0 || v.kind != WriteValue::kInt) return;
    int interval = v.number < 0 ? 0 : v.number;
    // The same interval leaves a running timer alone: period and phase kept.
    if (interval == props.interval) return;
    props.interval = interval;
    Arm();
  }

  void OnTimer() override { RaiseEvent(props.name.c_str(), kEvTick, {}); }

  // Never shown: the flag is stored and nothing else happens.
  void ApplyVisible() override {}
  void ApplyDisabled() override {}

 private:
  void Arm() {
    HWND main = MainWindow();
    if (!main) return;
    KillTimer(main, timerId);
    if (props.interval > 0) SetTimer(main, timerId, static_cast<UINT>(props.interval), nullptr);
  }
};

}  // namespace

std::unique_ptr<Control> MakeTimer(const core::ControlDef& def, UINT_PTR timerId) {
  return std::make_unique<TimerControl>(def, timerId);
}

}  // namespace rtw
