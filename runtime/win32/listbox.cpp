// The list box: a system LISTBOX, subclassed so that its mouse and key input
// raises the element's common events first and Esc closes the main window;
// and the list operations of the runtime.
#include <cstring>

#include "../core/heap.h"
#include "gdi.h"
#include "window.h"

namespace rtw {
namespace {

// Wraps a system list box in a control object and gives the program list operations that find the
// box by element name. The object stores itself in the window's user data, where the subclass
// procedure finds it again for each message. While the window exists it holds the real entries and
// selection, and the stored properties serve before creation and after destruction. The list
// operations talk to the window by messages alone and leave the stored properties as they are.
// Adding entries and the subclass procedure share one window property, which marks that redrawing
// is off.
constexpr char kRedrawOffProp[] = "LanxianRedrawOff";

class ListBoxControl : public Control {
 public:
  using Control::Control;

  // Border, sorting, columns and multiple selection become window styles here; a later write to
  // those properties changes the stored value and leaves the window as it is.
  bool Create(HWND parent) override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (props.visible) style |= WS_VISIBLE;
    if (props.disabled) style |= WS_DISABLED;
    if (props.border) style |= WS_BORDER;
    if (props.sorted) style |= LBS_SORT;
    if (props.multiSelect) style |= LBS_EXTENDEDSEL;
    if (props.multiColumn) style |= LBS_MULTICOLUMN | WS_HSCROLL;
    hwnd = CreateWindowExA(0, "LISTBOX", "", style, props.left, props.top, props.width, props.height, parent, nullptr,
                           Instance(), nullptr);
    if (!hwnd) return false;
    // The pointer has to be in place before Proc is installed, because without it Proc hands
    // messages to DefWindowProcA and the list box's own procedure never sees them.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    ApplyFont();
    for (const auto& item : props.items) SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // Comes after the entries are in, since an index can only be selected once it exists. In a
    // sorted box it counts in sorted order, not in the order of props.items.
    if (props.currentSelection >= 0) SendMessageA(hwnd, LB_SETCURSEL, props.currentSelection, 0);
    return true;
  }

  std::optional<PropertyValue> ReadOwn(int k) override {
    switch (k) {
      case 0: return IntValue(props.border);
      case 1: return IntValue(props.sorted);
      case 2: return IntValue(props.multiColumn);
      case 3: return IntValue(props.rowSpacing);
      case 4: return IntValue(static_cast<int>(props.textColour));
      case 5: return IntValue(static_cast<int>(props.backColour));
      case 6: return BytesValue(FontBytes(props.font));
      case 7: return IntValue(props.multiSelect);
      // Asked from the window while there is one, so it follows the user's clicks; the joined text
      // below is live in the same way.
      case 8: return IntValue(Selection());
      case 9: return TextValue(JoinedItems());
      case 10: return std::nullopt;  // entry data: per entry, through the list operations
      case 11: return TextValue(dataSource_);
      case 12: return TextValue(dataColumn_);
      case 13: return IntValue(dataFlag_);
      default: return std::nullopt;
    }
  }

  // Works in two steps: keys that take text or bytes are handled and return, then the remaining
  // keys accept an integer and ignore a value of another kind.
  void WriteOwn(int k, const WriteValue& v) override {
    switch (k) {
      case 6:
        props.font = FontFromBytes(v);
        ApplyFont();
        return;
      case 9: SetItems(v.text()); return;
      case 11: dataSource_ = v.text(); return;
      case 12: dataColumn_ = v.text(); return;
      default: break;
    }
    if (v.kind != WriteValue::kInt) return;
    int n = v.number;
    switch (k) {
      case 0: props.border = n; break;
      case 1: props.sorted = n != 0; break;
      case 2: props.multiColumn = n != 0; break;
      case 3:
        props.rowSpacing = n;
        ApplyFont();
        break;
      case 4:
        props.textColour = static_cast<uint32_t>(n);
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
        break;
      case 5:
        props.backColour = static_cast<uint32_t>(n);
        // Dropping the brush makes OnCtlColor create one in the new colour at the next paint.
        brush_.reset();
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
        break;
      case 7: props.multiSelect = n != 0; break;
      case 8:
        props.currentSelection = n;
        if (hwnd) SendMessageA(hwnd, LB_SETCURSEL, n, 0);
        break;
      case 13: dataFlag_ = n != 0; break;
      default: break;
    }
  }

  // The system sends no LBN_SELCHANGE for a selection set with LB_SETCURSEL, so selecting from
  // code raises no event here.
  void OnCommand(int code) override {
    if (code == LBN_SELCHANGE) RaiseEvent(props.name.c_str(), kEvSelectionChanged, {});
    else if (code == LBN_DBLCLK) RaiseEvent(props.name.c_str(), kEvItemDoubleClick, {});
  }

  // The system uses the returned brush after this call and does not delete it, so brush_ keeps it
  // for later paints.
  HBRUSH OnCtlColor(HDC dc) override {
    COLORREF back = Colour(props.backColour, COLOR_WINDOW);
    SetTextColor(dc, Colour(props.textColour, COLOR_WINDOWTEXT));
    SetBkColor(dc, back);
    if (!brush_) brush_.reset(CreateSolidBrush(back));
    return brush_.get();
  }

  int Selection() const {
    if (!hwnd) return props.currentSelection;
    return static_cast<int>(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
  }

 private:
  // The button-face value selects the given system colour instead. Any other value loses its top
  // byte, so 0xFF102030 becomes 0x102030.
  static COLORREF Colour(uint32_t c, int sysColour) {
    return c == core::kColourButtonFace ? GetSysColor(sysColour) : (c & 0xFFFFFF);
  }

  // The font (default GUI font when none is stored) and the entry height:
  // the font's height plus the row spacing.
  void ApplyFont() {
    if (!hwnd) return;
    font_.reset(CreateFontFromDef(props.font));
    // The stock font is not ours to delete, so it stays out of font_.
    HFONT f = font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    TEXTMETRICA tm{};
    {
      ScopedGetDC dc(hwnd);
      // A fresh DC carries its own default font, so f must be selected before measuring. It is
      // deselected before the DC is released, as destructors run in reverse order.
      ScopedSelectObject sel(dc, f);
      GetTextMetricsA(dc, &tm);
    }
    // A height of 16 with spacing 4 gives 20; with spacing -20 it would be -4 and is raised to 1.
    int height = tm.tmHeight + props.rowSpacing;
    if (height < 1) height = 1;
    SendMessageA(hwnd, LB_SETITEMHEIGHT, 0, height);
    InvalidateRect(hwnd, nullptr, TRUE);
  }

  std::string JoinedItems() const {
    if (!hwnd) {
      std::string s;
      for (size_t i = 0; i < props.items.size(); ++i) s += (i ? "\r\n" : "") + props.items[i];
      return s;
    }
    std::string s;
    int n = static_cast<int>(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      if (i) s += "\r\n";
      s += ItemText(hwnd, i);
    }
    return s;
  }

  // Splits at CR LF: "a\r\n\r\nb" gives "a", "" and "b". A break at the very end adds no entry, so
  // "a\r\n" gives just "a", and empty text gives none.
  void SetItems(const std::string& text) {
    props.items.clear();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      props.items.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    if (!hwnd) return;
    SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
    for (const auto& item : props.items) SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }

 public:
  // Returns an empty string for a failed read as well as for an empty entry, so callers that must
  // tell them apart check the index first.
  static std::string ItemText(HWND hwnd, int index) {
    LRESULT len = SendMessageA(hwnd, LB_GETTEXTLEN, index, 0);
    if (len == LB_ERR || len <= 0) return std::string();
    std::string s(static_cast<size_t>(len) + 1, '\0');
    LRESULT got = SendMessageA(hwnd, LB_GETTEXT, index, reinterpret_cast<LPARAM>(s.data()));
    if (got == LB_ERR || got < 0) return std::string();
    // The reported length can exceed the real one, and the buffer has a byte more for the
    // terminator, so the text is cut at its first null.
    s.resize(std::strlen(s.c_str()));
    return s;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ListBoxControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    WNDPROC old = self->oldProc_;
    if (msg == kResumeRedrawMessage) {
      // Clearing the mark lets the next AddItem start a new run. Changes made while redrawing was
      // off were not painted, hence the full redraw.
      RemovePropA(hwnd, kRedrawOffProp);
      CallWindowProcA(old, hwnd, WM_SETREDRAW, TRUE, 0);
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      return 0;
    }
    // Last message of the window: the property and the subclassing are undone, and hwnd becomes
    // null so that the methods fall back to the stored properties. The old procedure still gets
    // the message through the local copy.
    if (msg == WM_NCDESTROY) {
      RemovePropA(hwnd, kRedrawOffProp);
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      self->hwnd = nullptr;
      return CallWindowProcA(old, hwnd, msg, wParam, lParam);
    }
    // An exception must not leave a window procedure. After one, the message goes on to the list
    // box as usual.
    try {
      // The handler runs first: a right press that pops a menu reaches the
      // list box once the menu has closed.
      if (RaiseCommonInput(self->props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
      if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && WindowEscCloses()) {
        // Posted rather than sent, so this procedure has returned before the main window, and this
        // box with it, can be destroyed.
        if (HWND main = MainWindow()) PostMessageA(main, WM_CLOSE, 0, 0);
        return 0;
      }
    } catch (...) {
    }
    return CallWindowProcA(old, hwnd, msg, wParam, lParam);
  }

  WNDPROC oldProc_ = nullptr;
  ScopedGdiObj<HFONT> font_;
  ScopedGdiObj<HBRUSH> brush_;
  std::string dataSource_, dataColumn_;
  bool dataFlag_ = false;
};

// The list box window of a ListBox element; nullptr for any other name.
HWND ListWindow(const char* list) {
  const core::ControlDef* def = FindControlDef(list);
  if (!def || def->type != core::ElementType::ListBox) return nullptr;
  return ControlWindow(list);
}

// An error counts as zero entries, which makes the callers' range checks refuse every index.
int Count(HWND hwnd) {
  LRESULT n = SendMessageA(hwnd, LB_GETCOUNT, 0, 0);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

}  // namespace

std::unique_ptr<Control> MakeListBox(const core::ControlDef& def) { return std::make_unique<ListBoxControl>(def); }

}  // namespace rtw

using namespace rtw;

void ClearItems(const char* list) {
  if (HWND hwnd = ListWindow(list)) SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
}

// Returns the new entry's index, or -1 on failure. In a sorted box that index is where the text
// landed: adding "b" to "a" and "c" gives 1.
int AddItem(const char* list, const char* text, int itemData) {
  HWND hwnd = ListWindow(list);
  if (!hwnd) return -1;
  // Redrawing after every entry costs milliseconds each under Wine: draw
  // once when the filling code has handed control back to a message loop.
  if (!GetPropA(hwnd, kRedrawOffProp)) {
    // The value 1 is only a mark. While it is set, further calls neither switch redrawing off
    // again nor post another message.
    SetPropA(hwnd, kRedrawOffProp, reinterpret_cast<HANDLE>(1));
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    PostMessageA(hwnd, kResumeRedrawMessage, 0, 0);
  }
  LRESULT index = SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  if (index == LB_ERR || index == LB_ERRSPACE || index < 0) return -1;
  SendMessageA(hwnd, LB_SETITEMDATA, index, itemData);
  return static_cast<int>(index);
}

// Returns whether the entry is now selected. With select false the whole selection is cleared,
// whichever entry held it, though index must still be valid.
bool SelectItem(const char* list, int index, bool select) {
  HWND hwnd = ListWindow(list);
  if (!hwnd || index < 0 || index >= Count(hwnd)) return false;
  if (!select) {
    SendMessageA(hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
  }
  SendMessageA(hwnd, LB_SETCURSEL, index, 0);
  return true;
}

int GetItemCount(const char* list) {
  HWND hwnd = ListWindow(list);
  return hwnd ? Count(hwnd) : 0;
}

char* GetItemText(const char* list, int index) {
  HWND hwnd = ListWindow(list);
  // Valid indexes run from 0 to the count less one, so an empty box refuses them all.
  if (!hwnd || index < 0 || index >= Count(hwnd)) return nullptr;
  std::string s = ListBoxControl::ItemText(hwnd, index);
  return core::HeapCopyText(s.data(), static_cast<int>(s.size()));
}

bool DeleteItem(const char* list, int index) {
  HWND hwnd = ListWindow(list);
  if (!hwnd || index < 0 || index >= Count(hwnd)) return false;
  // Read before the deletion, which shifts the indexes. With entry 4 selected, deleting 2 selects
  // 3, deleting 4 selects none, and deleting 6 keeps 4. If none was selected, -1 passes through
  // unchanged.
  int selected = static_cast<int>(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
  if (SendMessageA(hwnd, LB_DELETESTRING, index, 0) == LB_ERR) return false;
  // Removed the selected entry: none selected; one before it: the same entry
  // stays selected, one lower.
  int after = selected;
  if (selected == index) after = -1;
  else if (selected > index) after = selected - 1;
  SendMessageA(hwnd, LB_SETCURSEL, static_cast<WPARAM>(after), 0);
  return true;
}
