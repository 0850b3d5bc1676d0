// The timer element's interval: arming, an unchanged value that keeps the
// phase, negative values, stopping.
#include "window_fixture.h"

namespace {

constexpr const char* kTimer = "时钟1";

class TimerTest : public test::MainWindowTest {};

TEST_F(TimerTest, StoppedAtStartTicksOnceArmed) {
  EXPECT_EQ(test::ReadInt(kTimer, 8), 0);
  test::Pump(250);
  EXPECT_EQ(test::CallCount("OnTrackTimer"), 0);
  WriteUnitProperty(kTimer, 8, 50);
  EXPECT_EQ(test::ReadInt(kTimer, 8), 50);
  test::Pump(600);
  int ticks = test::CallCount("OnTrackTimer");
  EXPECT_GE(ticks, 5);
  EXPECT_LE(ticks, 13);
}

TEST_F(TimerTest, SameIntervalKeepsThePhase) {
  // Rewritten every 40 ms: a timer restarted by each write would never reach
  // its 100 ms period.
  WriteUnitProperty(kTimer, 8, 100);
  DWORD end = GetTickCount() + 700;
  while (static_cast<int>(end - GetTickCount()) > 0) {
    test::Pump(40);
    WriteUnitProperty(kTimer, 8, 100);
  }
  EXPECT_GE(test::CallCount("OnTrackTimer"), 4);
}

TEST_F(TimerTest, OtherIntervalRestartsAndZeroOrNegativeStops) {
  WriteUnitProperty(kTimer, 8, 30);
  test::Pump(200);
  EXPECT_GT(test::CallCount("OnTrackTimer"), 0);
  WriteUnitProperty(kTimer, 8, -20);
  EXPECT_EQ(test::ReadInt(kTimer, 8), 0);
  test::Pump(20);
  test::ClearHandlerCalls();
  test::Pump(250);
  EXPECT_EQ(test::CallCount("OnTrackTimer"), 0);
  // A timer is never shown and has no window.
  EXPECT_EQ(Control(kTimer), nullptr);
  EXPECT_EQ(test::ReadInt(kTimer, kPropVisible), 0);
}

}  // namespace
