// Picture buttons: the click only for a press and a release over the button,
// the faces drawn per state, the outline of a button with a transparent
// colour, the visible property.
#include "window_fixture.h"

namespace {

constexpr const char* kPlay = "播放按钮";
constexpr const char* kMenuButton = "编辑按钮";

class PicBtnTest : public test::MainWindowTest {
 protected:
  void Press(HWND b, int x, int y) { SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(x, y)); }
  void Move(HWND b, int x, int y) { SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, test::Point(x, y)); }
  void Release(HWND b, int x, int y) { SendMessageA(b, WM_LBUTTONUP, 0, test::Point(x, y)); }
};

TEST_F(PicBtnTest, ClickOnlyForPressAndReleaseOverTheButton) {
  HWND b = Control(kPlay);
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* what;
    bool press;
    int releaseX, releaseY;
    int clicks;
  };
  const Case cases[] = {
      {"press and release over it", true, 5, 5, 1},
      {"released outside", true, 40, 5, 0},
      {"released above", true, 5, -3, 0},
      {"release without a press", false, 5, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ClearHandlerCalls();
    if (c.press) Press(b, 5, 5);
    Move(b, c.releaseX, c.releaseY);
    Release(b, c.releaseX, c.releaseY);
    EXPECT_EQ(test::CallCount("OnPlayButtonClick"), c.clicks);
    EXPECT_EQ(test::CallCount("OnPauseButtonClick"), 0);
    EXPECT_NE(GetCapture(), b);
  }
  // Out and back in before the release still clicks.
  test::ClearHandlerCalls();
  Press(b, 5, 5);
  Move(b, 50, 50);
  Move(b, 6, 6);
  Release(b, 6, 6);
  EXPECT_EQ(test::CallCount("OnPlayButtonClick"), 1);
  // A disabled button does not click.
  WriteUnitProperty(kPlay, kPropDisabled, 1);
  EXPECT_EQ(test::ReadInt(kPlay, kPropDisabled), 1);
  test::ClearHandlerCalls();
  Press(b, 5, 5);
  Release(b, 5, 5);
  EXPECT_EQ(test::CallCount("OnPlayButtonClick"), 0);
}

TEST_F(PicBtnTest, FacesFollowThePressAndCropToTheButton) {
  HWND b = Control(kPlay);
  UpdateWindow(main_);
  test::Pump(50);
  auto normal = test::ClientPixels(b);
  ASSERT_EQ(normal.size(), 20u * 16u);  // the 30 x 30 face cropped to 20 x 16
  PropertyValue face = ReadUnitProperty(kPlay, 10);
  ASSERT_EQ(face.kind, PropertyValue::kBytes);
  std::vector<unsigned char> faceBytes(face.data, face.data + face.size);
  RuntimeFree(face.data);
  COLORREF yellow = test::DecodedColour(faceBytes, 3, 3);
  EXPECT_EQ(test::CountColour(normal, yellow), 20 * 16);

  Press(b, 5, 5);
  UpdateWindow(b);
  auto pressed = test::ClientPixels(b);
  PropertyValue pf = ReadUnitProperty(kPlay, 12);
  std::vector<unsigned char> pressedBytes(pf.data, pf.data + pf.size);
  RuntimeFree(pf.data);
  EXPECT_EQ(test::CountColour(pressed, test::DecodedColour(pressedBytes, 3, 3)), 20 * 16);
  Release(b, 5, 5);

  // 前进按钮: a 25 x 12 normal face on a 25 x 13 button, black beneath it.
  HWND next = Control("前进按钮");
  UpdateWindow(next);
  auto px = test::ClientPixels(next);
  ASSERT_EQ(px.size(), 25u * 13u);
  for (int x = 0; x < 25; ++x) EXPECT_EQ(px[12 * 25 + x], RGB(0, 0, 0)) << x;
}

TEST_F(PicBtnTest, TransparentColourGivesAnOutlineOfTheFace) {
  HWND b = Control(kMenuButton);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(b, rgn), ERROR);
  HRGN face = CreateRectRgn(0, 0, 26, 13);
  EXPECT_TRUE(EqualRgn(rgn, face));
  DeleteObject(rgn);
  DeleteObject(face);
  // Buttons without a transparent colour have no outline of their own.
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(Control(kPlay), none), ERROR);
  DeleteObject(none);
}

TEST_F(PicBtnTest, VisibleHidesAndShowsWithoutReordering) {
  HWND play = Control(kPlay), pause = Control("暂停按钮");
  WriteUnitProperty(kPlay, kPropVisible, 0);
  EXPECT_FALSE(IsWindowVisible(play));
  EXPECT_EQ(test::ReadInt(kPlay, kPropVisible), 0);
  POINT at{90, 220};
  EXPECT_EQ(ChildWindowFromPointEx(main_, at, CWP_SKIPINVISIBLE), pause);
  WriteUnitProperty(kPlay, kPropVisible, 1);
  EXPECT_TRUE(IsWindowVisible(play));
  EXPECT_EQ(ChildWindowFromPointEx(main_, at, CWP_SKIPINVISIBLE), play);
  EXPECT_EQ(GetForegroundWindow(), main_);
}

}  // namespace
