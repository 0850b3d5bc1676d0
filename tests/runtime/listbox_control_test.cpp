// The playlist list box: the list operations with their selection rules and
// out-of-range indexes, long entries, the selection property and its events.
#include "window_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kList = "列表框1";

class ListBoxTest : public test::MainWindowTest {
 protected:
  void Fill(std::initializer_list<const char*> items) {
    ClearItems(kList);
    for (const char* s : items) AddItem(kList, s);
  }
  std::vector<std::string> Items() {
    std::vector<std::string> v;
    for (int i = 0; i < GetItemCount(kList); ++i) {
      char* t = GetItemText(kList, i);
      v.push_back(t ? t : "");
      RuntimeFree(t);
    }
    return v;
  }
  int Selection() { return test::ReadInt(kList, 16); }
};

TEST_F(ListBoxTest, StartsEmptyWithoutSelectionAndLooksAsTemplated) {
  EXPECT_EQ(GetItemCount(kList), 0);
  EXPECT_EQ(Selection(), -1);
  HWND lb = Control(kList);
  ASSERT_NE(lb, nullptr);
  LONG style = GetWindowLongA(lb, GWL_STYLE);
  EXPECT_NE(style & LBS_NOTIFY, 0);
  EXPECT_NE(style & WS_TABSTOP, 0);
  EXPECT_EQ(style & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_BORDER), 0);
  // The vertical scroll bar comes once the entries overflow the box (drawn
  // when the message loop runs again after a run of additions).
  for (int i = 0; i < 40; ++i) AddItem(kList, "entry");
  test::Pump();
  EXPECT_NE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL, 0);
  // Entry height: the default GUI font's height plus the row spacing of 1.
  HDC dc = GetDC(lb);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(lb, dc);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), tm.tmHeight + 1);
}

TEST_F(ListBoxTest, AddKeepsOrderAndSelectionAndReturnsTheIndex) {
  EXPECT_EQ(AddItem(kList, "b.mp3"), 0);
  EXPECT_EQ(AddItem(kList, "a.mp3"), 1);  // not sorted
  EXPECT_EQ(AddItem(kList, "歌曲.mp3", 42), 2);
  EXPECT_EQ(Selection(), -1);
  EXPECT_EQ(Items(), (std::vector<std::string>{"b.mp3", "a.mp3", "歌曲.mp3"}));
  EXPECT_EQ(SendMessageA(Control(kList), LB_GETITEMDATA, 2, 0), 42);
  ClearItems(kList);
  EXPECT_EQ(GetItemCount(kList), 0);
  EXPECT_EQ(Selection(), -1);
}

TEST_F(ListBoxTest, SelectItemTakesOnlyIndexesInRange) {
  struct Case {
    int index;
    bool select, result;
    int selectionAfter;
  };
  const Case cases[] = {
      {1, true, true, 1}, {-1, true, false, 1}, {3, true, false, 1}, {100, true, false, 1},
      {2, true, true, 2}, {0, false, false, -1}, {0, true, true, 0},  {3, false, false, 0},
  };
  Fill({"a", "b", "c"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(SelectItem(kList, c.index, c.select), c.result);
    EXPECT_EQ(Selection(), c.selectionAfter);
  }
  Fill({});
  EXPECT_FALSE(SelectItem(kList, 0));
  EXPECT_EQ(Selection(), -1);
}

TEST_F(ListBoxTest, DeleteItemSelectionRules) {
  struct Case {
    int selected, removed;
    bool result;
    int selectionAfter;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {2, 2, true, -1, {"a", "b", "d"}},     // the selected one: none selected
      {2, 0, true, 1, {"b", "c", "d"}},      // before it: the same entry, one lower
      {1, 3, true, 1, {"a", "b", "c"}},      // after it: unchanged
      {-1, 1, true, -1, {"a", "c", "d"}},    // nothing selected stays so
      {1, -1, false, 1, {"a", "b", "c", "d"}},
      {1, 4, false, 1, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " " << c.removed);
    Fill({"a", "b", "c", "d"});
    if (c.selected >= 0) SelectItem(kList, c.selected);
    EXPECT_EQ(DeleteItem(kList, c.removed), c.result);
    EXPECT_EQ(Selection(), c.selectionAfter);
    EXPECT_EQ(Items(), c.left);
  }
}

TEST_F(ListBoxTest, ItemTextOfAnyLengthAndNothingOutOfRange) {
  std::string longName(1000, 'x');
  longName += "尾.mp3";
  Fill({"short"});
  AddItem(kList, longName.c_str());
  char* t = GetItemText(kList, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t), longName);
  RuntimeFree(t);
  EXPECT_EQ(GetItemText(kList, -1), nullptr);
  EXPECT_EQ(GetItemText(kList, 2), nullptr);
  AddItem(kList, "");
  EXPECT_EQ(GetItemText(kList, 2), nullptr);  // the empty text comes back absent
  // Operations on an element that is no list box change nothing.
  EXPECT_EQ(AddItem("图片框1", "x"), -1);
  EXPECT_EQ(GetItemCount("没有这个"), 0);
  EXPECT_FALSE(DeleteItem("图片框1", 0));
  EXPECT_EQ(GetItemText("图片框1", 0), nullptr);
}

TEST_F(ListBoxTest, DoubleClickOnAnEntryRaisesEntryDoubleClicked) {
  Fill({"one", "two"});
  WriteUnitProperty("图片框1", kPropVisible, 0);  // uncover the list
  test::Pump(50);
  HWND lb = Control(kList);
  int h = static_cast<int>(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
  SendMessageA(lb, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(10, h + h / 2));
  SendMessageA(lb, WM_LBUTTONUP, 0, test::Point(10, h + h / 2));
  SendMessageA(lb, WM_LBUTTONDBLCLK, MK_LBUTTON, test::Point(10, h + h / 2));
  SendMessageA(lb, WM_LBUTTONUP, 0, test::Point(10, h + h / 2));
  EXPECT_EQ(Selection(), 1);
  EXPECT_EQ(test::CallCount("PlaySelected"), 1);
}

TEST_F(ListBoxTest, RightPressRaisesTheListsHandlerWithItsArguments) {
  Fill({"one", "two"});
  HWND lb = Control(kList);
  SendMessageA(lb, WM_RBUTTONDOWN, MK_RBUTTON, test::Point(7, 9));
  EventArgs a = test::LastArgs("OnListRightButtonDown");
  ASSERT_EQ(a.count, 3);
  EXPECT_EQ(a.value[0], 7);
  EXPECT_EQ(a.value[1], 9);
  // A handler giving false swallows the press: the window's own event is not raised either.
  test::SetHandlerHook("OnListRightButtonDown", [](const EventArgs&) { return HandlerResult{true, 0}; });
  SendMessageA(lb, WM_RBUTTONDOWN, MK_RBUTTON, test::Point(7, 9));
  EXPECT_EQ(test::CallCount("OnListRightButtonDown"), 2);
  EXPECT_EQ(test::CallCount("OnWindowRightButtonDown"), 0);
}

}  // namespace

namespace {
// Dark (text) pixels in the list box's first row, read from its window.
int DarkPixelsInFirstRow(HWND lb) {
  int height = static_cast<int>(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
  RECT rc;
  GetClientRect(lb, &rc);
  HDC dc = GetDC(lb);
  int dark = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rc.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (c != CLR_INVALID && GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) ++dark;
    }
  ReleaseDC(lb, dc);
  return dark;
}
}  // namespace

TEST_F(ListBoxTest, EntriesAddedInARunAreDrawnOnceTheLoopRuns) {
  WriteUnitProperty("图片框1", 5, 0);  // uncover the list
  test::Pump(100);
  HWND lb = Control(kList);
  ASSERT_EQ(DarkPixelsInFirstRow(lb), 0);
  for (int i = 0; i < 500; ++i) AddItem(kList, "WWWWWWWW.mp3");
  test::Pump(200);
  EXPECT_GT(DarkPixelsInFirstRow(lb), 20);
  EXPECT_NE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL, 0);
  // A later single addition is drawn too.
  ClearItems(kList);
  test::Pump(100);
  EXPECT_EQ(DarkPixelsInFirstRow(lb), 0);
  AddItem(kList, "WWWWWWWW.mp3");
  test::Pump(200);
  EXPECT_GT(DarkPixelsInFirstRow(lb), 20);
}
