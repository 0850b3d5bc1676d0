// The main window built from the embedded template: start-up order and place,
// the outline from a picture, width/height writes, close requests, events of
// the window body, menu commands and the background picture property.
#include "window_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using test::MainWindowTest;
using test::Pump;

// Drives a real main window with messages and property calls, then checks the Win32 state of the
// window, the values read back and the recorded handler calls. Cases built on MainWindowTest work
// on its main_ window, while the StartWindow cases load a window themselves and destroy it again,
// because the message loop case must begin with none. Hooks set what a handler does or returns,
// and the recorded calls are cleared where a count must start from zero. Byte and text buffers
// from property reads and the region handles belong to the test, which frees them.
constexpr const char* kWindow = "";
constexpr int kMagenta = 0xff00ff;

TEST(StartWindow, CreatedEventRunsHiddenThenTheWindowShowsCentredAndActivated) {
  test::ClearHandlerCalls();
  bool hiddenAtCreation = false, controlsAtCreation = false;
  test::SetHandlerHook("OnWindowCreated", [&](const EventArgs&) {
    // The state is sampled inside the handler, since by the time LoadStartWindow has returned and
    // messages were pumped the window is already visible.
    HWND w = rtw::MainWindow();
    hiddenAtCreation = w && !IsWindowVisible(w);
    controlsAtCreation = rtw::ControlWindow("列表框1") && rtw::ControlWindow("播放按钮");
    return HandlerResult{};
  });
  LoadStartWindow("启动窗口");
  HWND main = rtw::MainWindow();
  ASSERT_NE(main, nullptr);
  Pump(200);
  EXPECT_TRUE(hiddenAtCreation);
  EXPECT_TRUE(controlsAtCreation);
  EXPECT_TRUE(IsWindowVisible(main));
  ASSERT_GE(test::HandlerCalls().size(), 2u);
  EXPECT_EQ(test::HandlerCalls()[0].handler, "OnWindowCreated");
  EXPECT_EQ(test::CallCount("OnWindowCreated"), 1);
  EXPECT_GE(test::CallCount("OnWindowActivated"), 1);

  RECT r = test::WindowRect(main);
  // The division drops the half pixel: on a 1920 x 1080 screen left is 1735 / 2 = 867 and top is
  // 805 / 2 = 402.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 185) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 275) / 2);
  EXPECT_EQ(r.right - r.left, 185);
  EXPECT_EQ(r.bottom - r.top, 275);
  char caption[64] = {};
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "岚弦播放器");
  // WS_CAPTION is itself two bits, border and dialog frame, so a zero result rules out a plain
  // border as well as a title bar and a sizing frame.
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_NE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  // The hook holds references to local variables of this test, so it has to go before they do.
  test::ClearHandlerHooks();
  DestroyWindow(main);
  Pump(20);
  EXPECT_EQ(rtw::MainWindow(), nullptr);
}

TEST(StartWindow, ControlsStackInTemplateOrderFirstOnTop) {
  LoadStartWindow("");
  ASSERT_NE(rtw::MainWindow(), nullptr);
  std::vector<std::string> order;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the names are gathered
  // from the top of the Z order downwards.
  for (HWND c = GetWindow(rtw::MainWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    for (const auto& def : rtw::LoadedTemplate().controls)
      if (rtw::ControlWindow(def.name.c_str()) == c) order.push_back(def.name);
  std::vector<std::string> expected;
  // Controls without a window of their own are left out here too, otherwise the two lists could
  // not match.
  for (const auto& def : rtw::LoadedTemplate().controls)
    if (rtw::ControlWindow(def.name.c_str())) expected.push_back(def.name);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(expected.size(), 9u);  // eleven controls less the timer and the system volume
  DestroyWindow(rtw::MainWindow());
  Pump(20);
}

TEST(RunMessageLoop, ReturnsAtOnceWithoutAWindow) {
  ASSERT_EQ(rtw::MainWindow(), nullptr);
  RunMessageLoop();  // would block if it entered the loop
  SUCCEED();
}

TEST_F(MainWindowTest, MessageLoopEndsWhenTheWindowIsClosed) {
  // Posted, not sent: a sent WM_CLOSE would destroy the window before the loop starts, and the
  // loop would then return for want of a window instead of ending by the close.
  PostMessageA(main_, WM_CLOSE, 0, 0);
  RunMessageLoop();
  EXPECT_EQ(rtw::MainWindow(), nullptr);
  EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 1);
}

// The region of a window, nullptr when it has none.
HRGN RegionOf(HWND w, int* kind) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // caller owns the returned handle and deletes it; for a window without a region, kind is set to
  // ERROR.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  *kind = GetWindowRgn(w, rgn);
  return rgn;
}

TEST_F(MainWindowTest, OutlineOfTheTemplateBackgroundIsThePictureRectangle) {
  // The picture comes back as a separate buffer, released with RuntimeFree once the outline has
  // been made from it.
  PropertyValue bg = ReadUnitProperty(kWindow, 11);
  ASSERT_EQ(bg.kind, PropertyValue::kBytes);
  ASSERT_NE(bg.data, nullptr);
  EXPECT_TRUE(SetShapePicture(kWindow, Bytes{bg.data, bg.size}, kMagenta));
  RuntimeFree(bg.data);

  int kind = 0;
  HRGN rgn = RegionOf(main_, &kind);
  // SIMPLEREGION means a single rectangle, so no pixel inside the picture was cut out as
  // transparent.
  EXPECT_EQ(kind, SIMPLEREGION);
  RECT box{};
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  // The outline takes the picture's size, 200 x 260, and not the window's. Right and bottom are
  // exclusive, so the last pixel inside is (199, 259).
  EXPECT_EQ(box.right, 200);
  EXPECT_EQ(box.bottom, 260);
  HRGN rect = CreateRectRgn(0, 0, 200, 260);
  EXPECT_TRUE(EqualRgn(rgn, rect));

  // A new background leaves the outline as it was.
  WriteUnitProperty(kWindow, 11, test::AsBytes(test::EncodeJpeg(16, 16, [](int, int) { return RGB(255, 0, 255); })));
  // The new background is 16 x 16 and wholly magenta, so an outline recomputed from it could not
  // equal the 200 x 260 rectangle.
  HRGN after = RegionOf(main_, &kind);
  EXPECT_TRUE(EqualRgn(after, rect));
  DeleteObject(rgn);
  DeleteObject(rect);
  DeleteObject(after);
}

// JPEG is lossy: the transparent colour of these cases is the colour that the
// magenta block decodes to, and the other block is one that decodes to one
// step away from it in a single channel.
struct NearMagenta {
  std::vector<unsigned char> jpeg;  // 16 x 8: left block magenta, right block near it
  COLORREF transparent = 0;
};

// Tries up to 342 colours around magenta, encodes each beside a pure magenta block and returns the
// first whose decoded colour differs by one step in one channel. Red and blue count down from 255
// and green up from 0, which keeps the values inside a byte. The first try is RGB(255, 0, 254).
NearMagenta MakeNearMagenta() {
  for (int dg = 0; dg <= 6; ++dg)
    for (int dr = 0; dr <= 6; ++dr)
      for (int db = 0; db <= 6; ++db) {
        if (dr + dg + db == 0) continue;
        COLORREF off = RGB(255 - dr, dg, 255 - db);
        NearMagenta n;
        // The split lies at x = 8 because JPEG codes in blocks of 8 x 8 pixels, so each colour
        // gets a block of its own and the edge does not blur inside one.
        n.jpeg = test::EncodeJpeg(16, 8, [&](int x, int) { return x < 8 ? RGB(255, 0, 255) : off; });
        n.transparent = test::DecodedColour(n.jpeg, 0, 0);
        COLORREF right = test::DecodedColour(n.jpeg, 12, 4);
        int diff = 0, channels = 0;
        // A COLORREF holds red in the low byte, then green, then blue. A decoded pair of 0xFE00FE
        // and 0xFE01FE gives diff 1 in one channel and is accepted; one step in both red and green
        // gives diff 2 and is rejected.
        for (int shift : {0, 8, 16}) {
          int d = std::abs(static_cast<int>((right >> shift) & 0xFF) -
                           static_cast<int>((n.transparent >> shift) & 0xFF));
          diff += d;
          channels += d != 0;
        }
        if (diff == 1 && channels == 1) return n;
      }
  // An empty jpeg tells the caller that the search failed, and the caller must check it before
  // decoding.
  return {};
}

TEST_F(MainWindowTest, OutlineLeavesOutExactlyTheTransparentColour) {
  NearMagenta n = MakeNearMagenta();
  ASSERT_FALSE(n.jpeg.empty()) << "no candidate decodes one step off magenta";
  // Every pixel of each block decodes to the block's colour.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(test::DecodedColour(n.jpeg, x, y), test::DecodedColour(n.jpeg, x < 8 ? 0 : 12, 4)) << x << "," << y;
  auto all = test::EncodeJpeg(16, 16, [](int, int) { return RGB(255, 0, 255); });
  // The plain picture must decode to the same colour as the magenta block, otherwise the case with
  // the empty outline would not be testing a wholly transparent picture.
  ASSERT_EQ(test::DecodedColour(all, 5, 5), n.transparent);

  struct Case {
    const char* what;
    // A reference, so the pictures named in the table have to outlive it; both are locals declared
    // before it.
    const std::vector<unsigned char>& picture;
    RECT expected;  // empty: no area at all
  };
  const Case cases[] = {
      {"one step off stays in", n.jpeg, {8, 0, 16, 8}},
      {"all transparent gives an empty outline", all, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SetShapePicture(kWindow, test::AsBytes(c.picture), static_cast<int>(n.transparent)));
    int kind = 0;
    HRGN rgn = RegionOf(main_, &kind);
    HRGN want = CreateRectRgn(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    EXPECT_TRUE(EqualRgn(rgn, want));
    // RegionOf starts from an empty region, so EqualRgn would also hold for a window with no
    // region set. The kind tells them apart: NULLREGION for an empty outline, ERROR for none.
    if (IsRectEmpty(&c.expected)) {
      EXPECT_EQ(kind, NULLREGION);
    }
    DeleteObject(rgn);
    DeleteObject(want);
  }
}

TEST_F(MainWindowTest, PictureThatGivesNoOutlineLeavesTheOutlineUnchanged) {
  auto halves = test::EncodeJpeg(16, 8, [](int x, int) { return x < 8 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  // Sets a known outline first: the white left half is transparent, which leaves the black half
  // from x = 8 to 16. The rejected pictures below must not disturb it.
  ASSERT_TRUE(SetShapePicture(kWindow, test::AsBytes(halves), static_cast<int>(test::DecodedColour(halves, 0, 0))));
  const unsigned char garbage[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5};
  std::vector<unsigned char> truncated(halves.begin(), halves.begin() + halves.size() / 2);
  // Four ways to have no usable picture: a default Bytes, a valid pointer with size 0, bytes that
  // are no picture, and a JPEG cut off at half its length.
  const Bytes pictures[] = {Bytes{}, Bytes{garbage, 0}, Bytes{garbage, sizeof garbage}, test::AsBytes(truncated)};
  for (const Bytes& p : pictures) {
    EXPECT_FALSE(SetShapePicture(kWindow, p, kMagenta));
    int kind = 0;
    HRGN rgn = RegionOf(main_, &kind);
    HRGN want = CreateRectRgn(8, 0, 16, 8);
    EXPECT_TRUE(EqualRgn(rgn, want));
    DeleteObject(rgn);
    DeleteObject(want);
  }
  // The picture itself is good here, so the refusal comes from the unknown window name.
  EXPECT_FALSE(SetShapePicture("没有这个窗口", test::AsBytes(halves), kMagenta));
}

TEST_F(MainWindowTest, WidthAndHeightAreClampedAndReadLive) {
  struct Case {
    int property, written, stored;
  };
  // The accepted range is 0 to 32627 with both ends included: -5 is stored as 0, 40000 as 32627,
  // and 0 and 32627 stay as written.
  const Case cases[] = {{kPropHeight, -5, 0},     {kPropWidth, -5, 0},      {kPropHeight, 40000, 32627},
                        {kPropWidth, 40000, 32627}, {kPropHeight, 274, 274}, {kPropWidth, 188, 188},
                        {kPropWidth, 32627, 32627}, {kPropWidth, 0, 0}};
  RECT start = test::WindowRect(main_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    int other = c.property == kPropWidth ? kPropHeight : kPropWidth;
    // Read afresh for each case, because the earlier cases have already changed it: by the third
    // case both sizes are 0.
    int otherBefore = test::ReadInt(kWindow, other);
    WriteUnitProperty(kWindow, c.property, c.written);
    EXPECT_EQ(test::ReadInt(kWindow, c.property), c.stored);
    EXPECT_EQ(test::ReadInt(kWindow, other), otherBefore);
    RECT r = test::WindowRect(main_);
    // A size write must keep the top left corner where it was, even when the value was clamped.
    EXPECT_EQ(r.left, start.left);
    EXPECT_EQ(r.top, start.top);
  }
  // Reads follow the live window, whoever moved it.
  SetWindowPos(main_, nullptr, 10, 20, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(test::ReadInt(kWindow, kPropLeft), 10);
  EXPECT_EQ(test::ReadInt(kWindow, kPropTop), 20);
  EXPECT_EQ(test::ReadInt(kWindow, kPropWidth), 120);
  EXPECT_EQ(test::ReadInt(kWindow, kPropHeight), 90);
  // A control's geometry is relative to the window's client area.
  EXPECT_EQ(test::ReadInt("列表框1", kPropLeft), 16);
  EXPECT_EQ(test::ReadInt("列表框1", kPropTop), 18);
  WriteUnitProperty("列表框1", kPropWidth, 40000);
  // The same upper limit holds for a control, and its height stays at 158 when the width is
  // written.
  EXPECT_EQ(test::ReadInt("列表框1", kPropWidth), 32627);
  EXPECT_EQ(test::ReadInt("列表框1", kPropHeight), 158);
}

TEST_F(MainWindowTest, ResizeRaisesResizedAndActivationHandlerRuns) {
  // The template binds nothing to resized; the activated handler resizes.
  test::SetHandlerHook("OnWindowActivated", [](const EventArgs&) {
    WriteUnitProperty("", kPropHeight, 274);
    WriteUnitProperty("", kPropWidth, 188);
    return HandlerResult{};
  });
  // Hiding first makes the later visible write a real change, so that it brings a fresh
  // activation.
  ShowWindow(main_, SW_HIDE);
  Pump(50);
  // Taken after the hiding has settled, so earlier activations are not counted. The exact + 1
  // below also shows that the two size writes inside the handler do not raise the event again.
  int before = test::CallCount("OnWindowActivated");
  WriteUnitProperty(kWindow, kPropVisible, 1);
  Pump(100);
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_EQ(test::ReadInt(kWindow, kPropVisible), 1);
  EXPECT_EQ(test::CallCount("OnWindowActivated"), before + 1);
  RECT r = test::WindowRect(main_);
  EXPECT_EQ(r.right - r.left, 188);
  EXPECT_EQ(r.bottom - r.top, 274);

  WriteUnitProperty(kWindow, kPropVisible, 0);
  Pump(50);
  EXPECT_FALSE(IsWindowVisible(main_));
  EXPECT_EQ(test::ReadInt(kWindow, kPropVisible), 0);
}

TEST_F(MainWindowTest, MayCloseRefusedByFalseAndConsentedOtherwise) {
  // A handler result with the value 0 refuses the close, while 1 consents.
  test::SetHandlerHook("OnWindowQueryClose", [](const EventArgs&) { return HandlerResult{true, 0}; });
  SendMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(main_));
  test::SetHandlerHook("OnWindowQueryClose", [](const EventArgs&) { return HandlerResult{true, 1}; });
  // WM_QUERYENDSESSION asks the same handler, but a consent only answers TRUE; the window stays
  // until something really closes it.
  SendMessageA(main_, WM_QUERYENDSESSION, 0, 0);
  EXPECT_TRUE(IsWindow(main_));
  EXPECT_EQ(SendMessageA(main_, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_TRUE(IsWindow(main_));
  // One call from the refused WM_CLOSE and two from the session queries make 3. The final close,
  // with no hook set, brings the count to 4.
  EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 3);
  test::ClearHandlerHooks();
  SendMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(main_));
  EXPECT_EQ(rtw::MainWindow(), nullptr);
  EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 4);
}

TEST_F(MainWindowTest, EscClosesFromTheWindowAndFromTheList) {
  for (HWND target : {Control("列表框1"), main_}) {
    // The list of targets is built once, before the loop. The first round destroys the window, so
    // the second entry is a stale handle and must be replaced by the newly loaded window.
    if (!rtw::MainWindow()) {
      LoadStartWindow("");
      main_ = rtw::MainWindow();
      target = main_;
    }
    ASSERT_NE(target, nullptr);
    // Clears what the previous round and a reload have recorded, so the count of 1 belongs to this
    // key press.
    test::ClearHandlerCalls();
    SendMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(50);
    EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 1);
    EXPECT_EQ(rtw::MainWindow(), nullptr);
  }
}

// Hidden in the tray, the window may still hold the focus: Esc then was
// meant for another program, and closes nothing.
TEST_F(MainWindowTest, EscOnTheHiddenWindowClosesNothing) {
  WriteUnitProperty("", 5, 0);
  ASSERT_FALSE(IsWindowVisible(main_));
  // Nothing is reloaded between the two targets: neither press may close the window, so both
  // handles stay valid.
  for (HWND target : {Control("列表框1"), main_}) {
    SendMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(50);
  }
  EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 0);
  EXPECT_EQ(rtw::MainWindow(), main_);
  // Shown again, Esc closes it as before.
  WriteUnitProperty("", 5, 1);
  SendMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump(50);
  EXPECT_EQ(test::CallCount("OnWindowQueryClose"), 1);
  EXPECT_EQ(rtw::MainWindow(), nullptr);
}

TEST_F(MainWindowTest, RightPressOnTheBodyRaisesTheWindowsEventWithItsArguments) {
  SendMessageA(main_, WM_RBUTTONDOWN, 0, test::Point(5, 200));
  EventArgs a = test::LastArgs("OnWindowRightButtonDown");
  ASSERT_EQ(a.count, 3);
  EXPECT_EQ(a.value[0], 5);
  EXPECT_EQ(a.value[1], 200);
  EXPECT_EQ(a.value[2], 0);
  // Coordinates left of or above the client area come as unsigned 16 bits.
  SendMessageA(main_, WM_RBUTTONDOWN, 0, test::Point(-1, -2));
  a = test::LastArgs("OnWindowRightButtonDown");
  // The message packs each coordinate into 16 bits, and the event passes them on without sign
  // extension: -1 is 0xFFFF, read as 65535, and -2 is 0xFFFE, read as 65534.
  EXPECT_EQ(a.value[0], 65535);
  EXPECT_EQ(a.value[1], 65534);
}

TEST_F(MainWindowTest, KeyStateCarriesCtrlShiftAlt) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE saved[256];
  memcpy(saved, keys, sizeof keys);
  // The high bit of an entry marks the key as down. Shift is cleared explicitly, so that a key
  // really held during the run cannot add its bit.
  keys[VK_CONTROL] = keys[VK_MENU] = 0x80;
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // The message's own key flags are 0, so the state must come from the keyboard table. Sending
  // runs the handler before the saved table is put back on the next line.
  SendMessageA(main_, WM_RBUTTONDOWN, 0, test::Point(1, 1));
  SetKeyboardState(saved);
  // Ctrl contributes 1 and Alt 4, so the argument is 5.
  EXPECT_EQ(test::LastArgs("OnWindowRightButtonDown").value[2], 1 | 4);
}

TEST_F(MainWindowTest, MenuCommandsRaiseTheItemsSelectedEvent) {
  struct Case {
    int id;
    const char* handler;
  };
  for (Case c : {Case{20001, "OnAddFolderMenu"}, Case{20014, "OnExitMenu"}, Case{20016, "OnShowBackgroundMenu"},
                 Case{20006, "OnSkinDefault"}}) {
    test::ClearHandlerCalls();
    SendMessageA(main_, WM_COMMAND, c.id, 0);
    EXPECT_EQ(test::CallCount(c.handler), 1) << c.id;
    // The total is checked as well as the named handler, so a command that also raised another
    // event would fail.
    EXPECT_EQ(test::HandlerCalls().size(), 1u);
  }
  test::ClearHandlerCalls();
  SendMessageA(main_, WM_COMMAND, 20005, 0);  // 皮肤: no handler
  SendMessageA(main_, WM_COMMAND, 20013, 0);  // separator
  SendMessageA(main_, WM_COMMAND, 20099, 0);  // no such item
  EXPECT_TRUE(test::HandlerCalls().empty());
}

TEST_F(MainWindowTest, BackgroundPictureIsCopiedBothWaysAndRepaints) {
  auto red = test::EncodeJpeg(200, 260, [](int, int) { return RGB(255, 0, 0); });
  WriteUnitProperty(kWindow, 11, test::AsBytes(red));
  // Flipping a byte after the write would show up in the read below if the runtime still pointed
  // at this array. The second flip undoes the first, as x ^ 0xFF ^ 0xFF is x, so the comparison is
  // with the bytes as written.
  red[300] ^= 0xFF;  // the caller's array is not retained
  PropertyValue v = ReadUnitProperty(kWindow, 11);
  ASSERT_EQ(v.kind, PropertyValue::kBytes);
  ASSERT_EQ(v.size, static_cast<int>(red.size()));
  red[300] ^= 0xFF;
  EXPECT_EQ(memcmp(v.data, red.data(), red.size()), 0);
  RuntimeFree(v.data);
  Pump(100);
  // Painting has to be finished before pixels are read, so pending messages are pumped and an
  // outstanding update is forced.
  UpdateWindow(main_);
  HDC dc = GetDC(main_);
  // JPEG does not keep pure red exactly, so the screen is compared with the decoded colour and not
  // with RGB(255, 0, 0).
  COLORREF decoded = test::DecodedColour(red, 2, 2);
  EXPECT_EQ(GetPixel(dc, 2, 2), decoded);
  EXPECT_EQ(GetPixel(dc, 100, 240), decoded);
  ReleaseDC(main_, dc);

  // No picture: the back colour shows; an empty write reads back absent.
  WriteUnitProperty(kWindow, 11, Bytes{});
  EXPECT_EQ(ReadUnitProperty(kWindow, 11).data, nullptr);
  Pump(100);
  dc = GetDC(main_);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(236, 236, 236));
  ReleaseDC(main_, dc);
}

TEST_F(MainWindowTest, PictureModeIsClampedAndTextsComeBackAsCopies) {
  // The mode is held between 0 and 3: 7 is stored as 3, -1 as 0, and 2 is kept.
  for (auto [written, read] : {std::pair{7, 3}, std::pair{-1, 0}, std::pair{2, 2}}) {
    WriteUnitProperty(kWindow, 12, written);
    EXPECT_EQ(test::ReadInt(kWindow, 12), read);
  }
  PropertyValue caption = ReadUnitProperty(kWindow, 8);
  ASSERT_EQ(caption.kind, PropertyValue::kText);
  EXPECT_STREQ(reinterpret_cast<char*>(caption.data), "岚弦播放器");
  RuntimeFree(caption.data);
  EXPECT_EQ(ReadUnitProperty(kWindow, kPropTag).data, nullptr);  // empty comes back absent
  WriteUnitProperty(kWindow, kPropTag, "标签");
  PropertyValue tag = ReadUnitProperty(kWindow, kPropTag);
  EXPECT_STREQ(reinterpret_cast<char*>(tag.data), "标签");
  RuntimeFree(tag.data);
  // An unknown element is no error for a read: the result has the kind kNone and carries no value.
  EXPECT_EQ(ReadUnitProperty("没有这个元素", kPropLeft).kind, PropertyValue::kNone);
}

}  // namespace
