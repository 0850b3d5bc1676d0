// The system-volume element: the volume and mute controls of one destination
// line of mixer device 0, each held open with a mixer handle of its own.
#include "internal.h"

#include <mmsystem.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One open control of the audio mixer and the handle it was opened with.
class MixerControl {
 public:
  MixerControl() = default;
  MixerControl(const MixerControl&) = delete;
  MixerControl& operator=(const MixerControl&) = delete;
  ~MixerControl() { Close(); }

  // Opens the line's control of the given type; false when the line has none
  // or the mixer cannot be opened.
  bool Open(const MIXERLINEA& line, DWORD controlType) {
    Close();
    MIXERCONTROLA control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA query{};
    query.cbStruct = sizeof query;
    query.dwLineID = line.dwLineID;
    query.dwControlType = controlType;
    query.cControls = 1;
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    if (mixerGetLineControlsA(DeviceZero(), &query, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MMSYSERR_NOERROR)
      return false;
    HMIXER handle = nullptr;
    if (mixerOpen(&handle, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
    handle_ = handle;
    control_ = control;
    lineChannels_ = line.cChannels > 0 ? line.cChannels : 1;
    return true;
  }

  void Close() {
    if (handle_) mixerClose(handle_);
    handle_ = nullptr;
  }

  bool IsOpen() const { return handle_ != nullptr; }
  int LineChannels() const { return lineChannels_; }

  // Values the control takes per item: one for a uniform control, else one
  // per channel of the line.
  int Channels() const { return (control_.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : lineChannels_; }

  int Clamp(int value) const {
    const LONG low = control_.Bounds.lMinimum, high = control_.Bounds.lMaximum;
    if (value < low) return low;
    if (value > high) return high;
    return value;
  }

  DWORD Items() const { return (control_.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? control_.cMultipleItems : 0; }
  size_t ValueCount() const { return static_cast<size_t>(Channels()) * (Items() ? Items() : 1); }

  // Reads or writes all ValueCount() values of the control; false when the
  // mixer refuses.
  template <typename Value>
  bool Details(std::vector<Value>& values, bool write) const {
    if (!handle_ || values.size() != ValueCount()) return false;
    const DWORD items = Items();
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control_.dwControlID;
    details.cChannels = Channels();
    details.cMultipleItems = items;
    details.cbDetails = sizeof(Value);
    details.paDetails = values.data();
    const HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(handle_);
    const DWORD flags = MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE;
    const MMRESULT result = write ? mixerSetControlDetails(object, &details, flags)
                                  : mixerGetControlDetails(object, &details, flags);
    return result == MMSYSERR_NOERROR;
  }

 private:
  static HMIXEROBJ DeviceZero() { return reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(0)); }

  HMIXER handle_ = nullptr;
  MIXERCONTROLA control_{};
  int lineChannels_ = 1;
};

struct SysVolumeState {
  MixerControl volume, mute;
};

// Keyed by element name; an entry exists once a line has been selected.
std::map<std::string, SysVolumeState>& States() {
  static std::map<std::string, SysVolumeState> states;
  return states;
}

bool IsSysVolume(const char* element) {
  const core::ControlDef* def = element ? rtw::FindControlDef(element) : nullptr;
  return def && def->type == core::ElementType::SysVolume;
}

// The element's state, nullptr for an element that is no system-volume one
// or that has never selected a line.
SysVolumeState* StateOf(const char* element) {
  if (!IsSysVolume(element)) return nullptr;
  auto it = States().find(element);
  return it == States().end() ? nullptr : &it->second;
}

}  // namespace

int SelectMixerLine(const char* element, int componentType) {
  if (!IsSysVolume(element)) return 0;
  SysVolumeState& state = States()[element];
  state.volume.Close();
  state.mute.Close();
  if (mixerGetNumDevs() == 0) return 0;

  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = static_cast<DWORD>(componentType);
  if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(0)), &line,
                        MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return 0;
  const bool volume = state.volume.Open(line, MIXERCONTROL_CONTROLTYPE_VOLUME);
  const bool mute = state.mute.Open(line, MIXERCONTROL_CONTROLTYPE_MUTE);
  if (volume && mute) return 1;
  if (volume) return -2;
  if (mute) return -1;
  return 0;
}

bool CloseMixer(const char* element, int which) {
  if (SysVolumeState* state = StateOf(element)) {
    if (which != 1) state->volume.Close();
    if (which != 0) state->mute.Close();
  }
  return true;
}

int SetMute(const char* element, bool mute) {
  SysVolumeState* state = StateOf(element);
  if (!state || !state->mute.IsOpen()) return 0;
  std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(state->mute.ValueCount());
  for (auto& v : values) v.fValue = mute ? 1 : 0;
  return state->mute.Details(values, true) ? 1 : 0;
}

int GetVolume(const char* element, int& left, int& right) {
  SysVolumeState* state = StateOf(element);
  if (!state || !state->volume.IsOpen()) return -1;
  left = right = -1;
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(state->volume.ValueCount());
  if (!state->volume.Details(values, false)) return -1;
  left = static_cast<int>(values[0].dwValue);
  // A uniform control (Wine's speaker volume is one) holds one value for
  // every channel of the line.
  if (state->volume.LineChannels() == 2) right = static_cast<int>(values[state->volume.Channels() == 2 ? 1 : 0].dwValue);
  return 1;
}

int SetVolume(const char* element, int left, int right) {
  SysVolumeState* state = StateOf(element);
  if (!state || !state->volume.IsOpen()) return 0;
  const MixerControl& control = state->volume;
  // Channels past the second keep what they hold.
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(control.ValueCount());
  if (values.size() > 2 && !control.Details(values, false)) return 0;
  // Volume steps of the caller can land outside the control's range, which
  // the mixer would refuse outright: such a value takes the nearest bound.
  values[0].dwValue = static_cast<DWORD>(control.Clamp(left));
  if (values.size() >= 2) values[1].dwValue = static_cast<DWORD>(control.Clamp(right));
  return control.Details(values, true) ? 1 : 0;
}

namespace rtw {

void MixerCloseAll() {
  for (auto& [name, state] : States()) {
    state.volume.Close();
    state.mute.Close();
  }
}

}  // namespace rtw
