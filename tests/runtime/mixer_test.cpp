// The system-volume element on the real mixer that Wine offers (PulseAudio
// behind it): line selection, volume, mute, clamping, closed handles. What
// the element wrote is read back through a mixer handle of the test's own.
// Wine's speaker volume is one uniform value for both channels, kept as a
// float: a value written reads back as itself or one less.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <climits>

#include "runtime/runtime.h"
#include "runtime/win32/internal.h"

namespace {

// Must name a system-volume element in the template that the runtime has loaded; SetUp checks this
// before a test body runs.
constexpr const char* kElement = "系统音量1";
constexpr int kSpeakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;

// The speaker line's controls as seen from an independent handle.
class MixerProbe {
 public:
  // Each step needs the one before: the line query needs the open handle, and Control needs the
  // line ID it returns. Any failure leaves ok_ false, so Ok() must be checked before a reading is
  // relied on.
  MixerProbe() {
    if (mixerOpen(&mixer_, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return;
    line_.cbStruct = sizeof line_;
    line_.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfoA(Object(), &line_, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
        MMSYSERR_NOERROR)
      return;
    ok_ = Control(MIXERCONTROL_CONTROLTYPE_VOLUME, volume_) && Control(MIXERCONTROL_CONTROLTYPE_MUTE, mute_);
  }
  ~MixerProbe() {
    // The handle stays null when mixerOpen failed, and then there is nothing to close.
    if (mixer_) mixerClose(mixer_);
  }
  bool Ok() const { return ok_; }
  int Channels() const { return static_cast<int>(line_.cChannels); }
  bool Uniform() const { return volume_.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM; }

  // (left, right); a uniform control's one value stands for both.
  std::pair<int, int> Volume() const {
    // The filler lies outside 0..65535, so a failed read cannot pass for a real volume when Near
    // compares it.
    MIXERCONTROLDETAILS_UNSIGNED v[2] = {{0xdeadbeef}, {0xdeadbeef}};
    Details(volume_, v, sizeof v[0], 2, false);
    if (Uniform()) v[1] = v[0];
    return {static_cast<int>(v[0].dwValue), static_cast<int>(v[1].dwValue)};
  }
  // On a uniform control only the left value reaches the mixer, because Details then passes a
  // single channel.
  bool SetVolume(int left, int right) const {
    MIXERCONTROLDETAILS_UNSIGNED v[2] = {{static_cast<DWORD>(left)}, {static_cast<DWORD>(right)}};
    return Details(volume_, v, sizeof v[0], 2, true);
  }
  bool SetMute(bool on) const {
    MIXERCONTROLDETAILS_BOOLEAN v{on ? 1 : 0};
    return Details(mute_, &v, sizeof v, 1, true);
  }
  int Mute() const {
    // Starts at neither 0 nor 1, so a failed read matches no expected mute state.
    MIXERCONTROLDETAILS_BOOLEAN v{-1};
    Details(mute_, &v, sizeof v, 1, false);
    return static_cast<int>(v.fValue);
  }

 private:
  // The mixer calls take device numbers and handles through the same parameter type;
  // MIXER_OBJECTF_HMIXER in the flags marks this one as a handle.
  HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer_); }
  // Asks for exactly one control of the given type on the line found by the constructor, and
  // returns false if the line has none. The control's ID and flags are kept for Details.
  bool Control(DWORD type, MIXERCONTROLA& control) {
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA q{};
    q.cbStruct = sizeof q;
    q.dwLineID = line_.dwLineID;
    q.dwControlType = type;
    q.cControls = 1;
    q.cbmxctrl = sizeof control;
    q.pamxctrl = &control;
    return mixerGetLineControlsA(Object(), &q, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
           MMSYSERR_NOERROR;
  }
  bool Details(const MIXERCONTROLA& control, void* values, DWORD size, DWORD channels, bool write) const {
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control.dwControlID;
    // A uniform control is addressed with one channel, whatever the line has. On a read the second
    // array entry then keeps its filler, which is why Volume() copies the first over it.
    d.cChannels = (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : channels;
    // The size of one channel's entry, not of the whole array.
    d.cbDetails = size;
    d.paDetails = values;
    const DWORD flags = MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE;
    return (write ? mixerSetControlDetails(Object(), &d, flags) : mixerGetControlDetails(Object(), &d, flags)) ==
           MMSYSERR_NOERROR;
  }

  HMIXER mixer_ = nullptr;
  MIXERLINEA line_{};
  MIXERCONTROLA volume_{}, mute_{};
  bool ok_ = false;
};

// Equal but for Wine's float round trip, which can take one off.
::testing::AssertionResult Near(std::pair<int, int> got, int left, int right) {
  // For a wanted 30000 this takes 30000 and 29999, but not 30001.
  auto close = [](int g, int want) { return g == want || g == want - 1; };
  if (close(got.first, left) && close(got.second, right)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.first << ", " << got.second << "), want (" << left << ", "
                                       << right << ")";
}

class MixerTest : public ::testing::Test {
 protected:
  // Each test body starts with both of the element's handles open on the speaker line. A failed
  // assertion here skips the body, yet TearDown still runs.
  void SetUp() override {
    ASSERT_GT(mixerGetNumDevs(), 0u) << "no mixer device: is PulseAudio running for Wine?";
    ASSERT_TRUE(probe_.Ok()) << "the speaker line with volume and mute must be there";
    ASSERT_EQ(probe_.Channels(), 2);
    const core::ControlDef* def = rtw::FindControlDef(kElement);
    ASSERT_NE(def, nullptr) << "the template must hold " << kElement;
    ASSERT_EQ(def->type, core::ElementType::SysVolume);
    ASSERT_EQ(SelectMixerLine(kElement, kSpeakers), 1);
  }
  // The volume and mute belong to the system mixer and outlast the test, so they are reset for the
  // next one. The reset goes through the probe because the element's own handles are closed by
  // then.
  void TearDown() override {
    CloseMixer(kElement, 2);
    probe_.SetVolume(65535, 65535);
    probe_.SetMute(false);
  }
  MixerProbe probe_;
};

TEST_F(MixerTest, WrittenVolumeReadsBackBothWays) {
  // A uniform control takes the left value for both channels.
  const int right = probe_.Uniform() ? 30000 : 40000;
  ASSERT_EQ(SetVolume(kElement, 30000, 40000), 1);
  EXPECT_TRUE(Near(probe_.Volume(), 30000, right));
  int l = 0, r = 0;
  EXPECT_EQ(GetVolume(kElement, l, r), 1);
  EXPECT_TRUE(Near({l, r}, 30000, right));
  // Compared exactly, without Near: both handles read the same stored value, so rounding on the
  // write cannot separate them.
  EXPECT_EQ(std::make_pair(l, r), probe_.Volume());

  // The other direction: the probe writes and the element reads.
  for (int v : {0, 1234, 65535}) {
    ASSERT_TRUE(probe_.SetVolume(v, v));
    EXPECT_EQ(GetVolume(kElement, l, r), 1);
    EXPECT_EQ(std::make_pair(l, r), probe_.Volume()) << v;
    EXPECT_TRUE(Near({l, r}, v, v));
  }
  ASSERT_TRUE(probe_.SetVolume(65535, 65535));
  EXPECT_EQ(GetVolume(kElement, l, r), 1);
  EXPECT_EQ(std::make_pair(l, r), std::make_pair(65535, 65535)) << "the ends are exact";
}

TEST_F(MixerTest, ValuesOutsideTheRangeTakeTheNearestBound) {
  struct Case {
    int left, right, wantLeft, wantRight;
  };
  // The values just past the ends matter most: 65536 cut to 16 bits would be 0, but must give
  // 65535.
  const Case cases[] = {
      {8000 - 10000, 8000 - 10000, 0, 0},
      {60000 + 10000, 60000 + 10000, 65535, 65535},
      {-1, -1, 0, 0},
      {65536, 65536, 65535, 65535},
      {INT_MIN, INT_MIN, 0, 0},
      {INT_MAX, INT_MAX, 65535, 65535},
      {5535, 5535, 5535, 5535},
  };
  for (const Case& c : cases) {
    // A start value that no case expects, so a call that reports success without writing is
    // caught.
    probe_.SetVolume(777, 777);
    EXPECT_EQ(SetVolume(kElement, c.left, c.right), 1) << c.left << "," << c.right;
    EXPECT_TRUE(Near(probe_.Volume(), c.wantLeft, c.wantRight)) << c.left << "," << c.right;
  }
  // Only separate channels can show that each side is clamped by itself: -5 becomes 0 while 70000
  // becomes 65535.
  if (!probe_.Uniform()) {
    EXPECT_EQ(SetVolume(kElement, -5, 70000), 1);
    EXPECT_TRUE(Near(probe_.Volume(), 0, 65535));
  }
}

TEST_F(MixerTest, MuteAndUnmuteReadBack) {
  ASSERT_EQ(SetMute(kElement, true), 1);
  EXPECT_EQ(probe_.Mute(), 1);
  ASSERT_EQ(SetMute(kElement, false), 1);
  EXPECT_EQ(probe_.Mute(), 0);
  // The second round shows that the handle still works after it has been written through in both
  // directions.
  ASSERT_EQ(SetMute(kElement, true), 1);
  EXPECT_EQ(probe_.Mute(), 1);
  ASSERT_EQ(SetMute(kElement, false), 1);
  EXPECT_EQ(probe_.Mute(), 0);
}

TEST_F(MixerTest, ClosedVolumeChangesNothingAndLeavesThePairUntouched) {
  ASSERT_EQ(SetVolume(kElement, 20000, 20000), 1);
  EXPECT_TRUE(CloseMixer(kElement, 0));
  // Distinct values that show whether a failed read writes to its output arguments.
  int left = 11, right = 22;
  EXPECT_EQ(GetVolume(kElement, left, right), -1);
  EXPECT_EQ(left, 11);
  EXPECT_EQ(right, 22);
  EXPECT_EQ(SetVolume(kElement, 50000, 50000), 0);
  EXPECT_TRUE(Near(probe_.Volume(), 20000, 20000));
  // The mute control has a handle of its own and stays usable.
  EXPECT_EQ(SetMute(kElement, true), 1);
  EXPECT_EQ(probe_.Mute(), 1);
  EXPECT_TRUE(CloseMixer(kElement, 1));
  // Mute is on at this point, so trying to switch it off is what would reveal a write through the
  // closed handle.
  EXPECT_EQ(SetMute(kElement, false), 0);
  EXPECT_EQ(probe_.Mute(), 1);
  // Selecting again opens both.
  EXPECT_EQ(SelectMixerLine(kElement, kSpeakers), 1);
  EXPECT_EQ(SetMute(kElement, false), 1);
  EXPECT_EQ(probe_.Mute(), 0);
}

TEST_F(MixerTest, ClosedMuteLeavesVolumeWorking) {
  EXPECT_TRUE(CloseMixer(kElement, 1));
  EXPECT_EQ(SetMute(kElement, true), 0);
  EXPECT_EQ(probe_.Mute(), 0);
  EXPECT_EQ(SetVolume(kElement, 10000, 10000), 1);
  EXPECT_TRUE(Near(probe_.Volume(), 10000, 10000));
}

TEST_F(MixerTest, CloseBothAndCloseAllEndEverything) {
  // 0 and 1 close one control each; 2, -1 and 7 must all close both. The line is selected anew
  // each round because the round before closed it.
  for (int which : {2, -1, 7}) {
    ASSERT_EQ(SelectMixerLine(kElement, kSpeakers), 1);
    EXPECT_TRUE(CloseMixer(kElement, which)) << which;
    int left = 5, right = 6;
    EXPECT_EQ(GetVolume(kElement, left, right), -1) << which;
    EXPECT_EQ(SetVolume(kElement, 1, 1), 0) << which;
    EXPECT_EQ(SetMute(kElement, true), 0) << which;
  }
  ASSERT_EQ(SelectMixerLine(kElement, kSpeakers), 1);
  rtw::MixerCloseAll();
  int left = 5, right = 6;
  EXPECT_EQ(GetVolume(kElement, left, right), -1);
  EXPECT_EQ(SetMute(kElement, true), 0);
  EXPECT_TRUE(CloseMixer(kElement, 2)) << "closing what is closed is fine";
}

TEST_F(MixerTest, ALineThatIsNotThereClosesWhatWasHeld) {
  // SetUp left the speaker line open, so this shows that a failed selection does not keep the
  // earlier handles.
  EXPECT_EQ(SelectMixerLine(kElement, MIXERLINE_COMPONENTTYPE_DST_TELEPHONE), 0);
  int left = 5, right = 6;
  EXPECT_EQ(GetVolume(kElement, left, right), -1);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(SetMute(kElement, true), 0);
  EXPECT_EQ(probe_.Mute(), 0);
}

// Uses no fixture, so it needs neither the probe nor a selected line. The first assertion makes
// sure that the list box exists, so its refusal comes from its type and not from an unknown name.
TEST(MixerElements, OnlyASysVolumeElementHoldsControls) {
  ASSERT_NE(rtw::FindControlDef("列表框1"), nullptr);
  for (const char* element : {"列表框1", "没有这个元素", ""}) {
    EXPECT_EQ(SelectMixerLine(element, kSpeakers), 0) << element;
    int left = 5, right = 6;
    EXPECT_EQ(GetVolume(element, left, right), -1) << element;
    EXPECT_EQ(left, 5);
    EXPECT_EQ(SetVolume(element, 1, 1), 0) << element;
    EXPECT_EQ(SetMute(element, true), 0) << element;
    // Closing succeeds even here, where nothing could have been opened.
    EXPECT_TRUE(CloseMixer(element, 2)) << element;
  }
}

}  // namespace
