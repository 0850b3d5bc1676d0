// Transparent labels: the text colour write repaints at once over the
// window's background, and the left-button events as the labels raise them.
#include "window_fixture.h"

namespace {

constexpr const char* kUp = "音量放大";

class TransLabelTest : public test::MainWindowTest {};

TEST_F(TransLabelTest, TextColourWriteRepaintsTheTextOverTheBackground) {
  HWND label = Control(kUp);
  ASSERT_NE(label, nullptr);
  UpdateWindow(main_);
  test::Pump(50);
  auto before = test::ClientPixels(label);
  const COLORREF yellow = RGB(255, 255, 0), blue = RGB(0, 136, 255);
  EXPECT_GT(test::CountColour(before, yellow), 4);
  EXPECT_EQ(test::CountColour(before, blue), 0);

  WriteUnitProperty(kUp, 11, 0xff8800);  // no pump: the repaint is immediate
  auto after = test::ClientPixels(label);
  EXPECT_GT(test::CountColour(after, blue), 4);
  EXPECT_EQ(test::CountColour(after, yellow), 0);
  // The rest is the window's background, as beside the label.
  HDC dc = GetDC(main_);
  COLORREF body = GetPixel(dc, 150, 178);
  ReleaseDC(main_, dc);
  EXPECT_GT(test::CountColour(after, body), 16 * 24 / 2);
}

TEST_F(TransLabelTest, LeftButtonEvents) {
  HWND label = Control(kUp);
  SendMessageA(label, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(3, 4));
  EXPECT_EQ(test::CallCount("OnVolumeUpPressed"), 1);
  EventArgs a = test::LastArgs("OnVolumeUpPressed");
  EXPECT_EQ(a.value[0], 3);
  EXPECT_EQ(a.value[1], 4);
  SendMessageA(label, WM_LBUTTONUP, 0, test::Point(3, 4));
  EXPECT_EQ(test::CallCount("OnVolumeUpReleased"), 1);
  EXPECT_NE(GetCapture(), label);
  // The second press of a double-click is no press.
  SendMessageA(label, WM_LBUTTONDBLCLK, MK_LBUTTON, test::Point(3, 4));
  EXPECT_EQ(test::CallCount("OnVolumeUpPressed"), 1);
  EXPECT_EQ(test::CallCount("OnVolumeDownPressed"), 0);
  EXPECT_EQ(GetClassLongA(label, GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
}

TEST_F(TransLabelTest, NewBackgroundShowsBehindTheLabels) {
  auto green = test::EncodeJpeg(200, 260, [](int, int) { return RGB(0, 200, 0); });
  WriteUnitProperty("", 11, test::AsBytes(green));
  test::Pump(100);
  auto px = test::ClientPixels(Control(kUp));
  COLORREF g = test::DecodedColour(green, 150, 178);
  EXPECT_GT(test::CountColour(px, g), 16 * 24 / 2);
  EXPECT_GT(test::CountColour(px, RGB(255, 255, 0)), 4);
}

}  // namespace
