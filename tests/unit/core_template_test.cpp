// The window template loader on the shipped template and on broken copies.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/template.h"
#include "tests/common/handler_names.h"

namespace {

using core::ElementType;
using core::Template;
using nlohmann::json;

// Opens in binary mode so the bytes can be compared exactly with what the loader stored. The check
// is EXPECT because gtest's ASSERT macros can only be used in functions returning void. A file
// that will not open therefore fails the running test but still yields an empty string, and the
// caller goes on with that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-8 to code page 936, as the Win32 side does; nullopt when a character
// has no GBK form.
std::optional<std::string> ToGbk(const std::string& utf8) {
  // iconv_open takes the target encoding first and the source second, so this converts from UTF-8
  // to GBK. Swapping the two names would reverse the conversion.
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // iconv reports failure with the value -1 cast to its handle type, not with null. The caller
  // gets nullopt here too, the same answer as for a character that cannot be converted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // GBK never needs more bytes than UTF-8: ASCII stays at one byte, and a Chinese character goes
  // from three bytes to two. Twice the input plus four is thus ample, and one iconv call is enough
  // without a loop for a full buffer.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  // iconv moves both pointers and lowers both counters as it works, which is why copies are passed
  // and not the strings' own data pointers.
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // A return of -1 covers malformed or cut-off UTF-8 as well as characters GBK lacks. The second
  // test also insists that the whole input was consumed, so a partly converted text is never
  // returned.
  if (r == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  // outLeft holds the unused room, so the difference is the length written. For two Chinese
  // characters the input is 6 bytes and the buffer 16; 4 bytes are written, outLeft ends at 12 and
  // the string shrinks to 4.
  out.resize(out.size() - outLeft);
  return out;
}

// The shipped pictures, read once and kept for the life of the tests.
std::optional<Bytes> ShippedAsset(const std::string& name) {
  // The Bytes handed out point into these strings, so the container must not move its elements. A
  // std::map keeps each node in place when others are added; a vector of strings could invalidate
  // earlier results as it grows.
  static std::map<std::string, std::string> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::ifstream in(std::string(ASSET_DIR) + "/" + name, std::ios::binary);
    // A name containing a slash is turned down even if the path leads to a real file. That lets
    // "../assets/cover.jpg" in the broken templates count as an unknown asset. Failed lookups
    // return before the insertion below, so they leave no entry in the cache.
    if (name.find('/') != std::string::npos || !in) return std::nullopt;
    it = cache.emplace(name, std::string(std::istreambuf_iterator<char>(in), {})).first;
  }
  // This is a view into the cached string, not a copy. The receiver must not free it.
  return Bytes{reinterpret_cast<const unsigned char*>(it->second.data()), static_cast<int>(it->second.size())};
}

// Every handler that the template names, each a function of its own that
// gives back its index in this list.
constexpr const auto& kHandlerNames = testutil::kTemplateHandlerNames;
// Sets the length of the index sequence that builds the fake table and the bound of the search in
// HandlerIndex, so both cover the same names.
constexpr int kHandlerCount = testutil::kTemplateHandlerCount;

// Each N makes a separate function with its own address and its own result. Calling a function
// pointer taken from a loaded template therefore reveals which table entry it came from.
template <int N>
HandlerResult Fake(const EventArgs&) {
  return {true, N};
}
template <size_t... I>
const HandlerTable& MakeTable(std::index_sequence<I...>) {
  static const HandlerEntry entries[] = {{kHandlerNames[I], &Fake<static_cast<int>(I)>}...};
  static const HandlerTable table = {entries, static_cast<int>(sizeof...(I))};
  return table;
}
const HandlerTable& FakeHandlers() { return MakeTable(std::make_index_sequence<kHandlerCount>()); }

// A UTF-8 text for the template's JSON (plain literals are GBK here).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Gives the number that the matching Fake returns, since both use positions in the same name list.
// An unknown name gives -1, which no Fake in the table can return because their numbers start at
// 0, so a comparison between the two then fails.
int HandlerIndex(const std::string& name) {
  for (int i = 0; i < kHandlerCount; ++i)
    if (name == kHandlerNames[i]) return i;
  return -1;
}

// The file is read on the first call and shared from then on. Tests that alter the template parse
// this text into a JSON value of their own, so one test's edits cannot reach another.
const std::string& TemplateText() {
  static const std::string text = ReadFile(std::string(ASSET_DIR) + "/template.json");
  return text;
}

// Supplies the picture lookup and the text conversion that the tests have in common. The handler
// table defaults to the fakes, and a test can pass another one. The error pointer is handed
// straight on and may be null.
bool Load(const std::string& text, Template& t, std::string* error,
          const HandlerTable& handlers = FakeHandlers()) {
  return core::LoadTemplate(text, ShippedAsset, ToGbk, handlers, t, error);
}

// gtest builds a new fixture object for each test, so each one loads the template afresh into its
// own t and may rely on a successful load.
class ShippedTemplate : public ::testing::Test {
 protected:
  // ASSERT in SetUp makes gtest skip the test body when loading fails, so the bodies do not go on
  // to index empty lists. The loader's error text is printed with the failure.
  void SetUp() override { ASSERT_TRUE(Load(TemplateText(), t, &error)) << error; }
  Template t;
  std::string error;
};

TEST_F(ShippedTemplate, Window) {
  const core::WindowDef& w = t.window;
  EXPECT_EQ(w.name, "启动窗口");  // compared in GBK, as stored
  EXPECT_EQ(w.caption, "岚弦播放器");
  // Comparing tuples checks the four numbers in one step, and a mismatch prints all of them
  // together.
  EXPECT_EQ(std::make_tuple(w.left, w.top, w.width, w.height), std::make_tuple(50, 50, 185, 275));
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.disabled);
  EXPECT_EQ(w.border, 0);
  EXPECT_EQ(w.backColour, 0x00ECECECu);
  EXPECT_EQ(w.pictureMode, 0);
  EXPECT_EQ(w.startPosition, 1);
  EXPECT_TRUE(w.showInTaskbar && w.freeDrag && w.escCloses && w.controlBox && w.movable);
  EXPECT_FALSE(w.alwaysOnTop || w.maxButton || w.minButton || w.enterMovesFocus || w.f1Help || w.keepTitleActive);
  EXPECT_EQ(w.shape, 0);
  const std::string background = ReadFile(std::string(ASSET_DIR) + "/background.jpg");
  const std::string icon = ReadFile(std::string(ASSET_DIR) + "/icon.ico");
  // The loader keeps pictures as byte containers, so both sides are turned into strings for a full
  // comparison of length and content. The expected bytes are read again from disk and do not come
  // from the cache the loader was fed from.
  EXPECT_EQ(std::string(w.background.begin(), w.background.end()), background);
  EXPECT_EQ(std::string(w.icon.begin(), w.icon.end()), icon);
}

// Fixes the order as well as the values. The other tests address controls by position, such as 2
// and 3 for the two labels and 9 for the list box, so moving a control in the template means
// updating those numbers too.
TEST_F(ShippedTemplate, ControlsInStackingOrder) {
  struct Expected {
    const char* name;
    ElementType type;
    int left, top, width, height;
    bool visible;
  } const expected[] = {
      {"图片框1", ElementType::PicBox, 16, 18, 152, 158, true},
      {"系统音量1", ElementType::SysVolume, 88, 56, 26, 26, false},
      {"音量缩小", ElementType::TransLabel, 20, 174, 16, 24, true},
      {"音量放大", ElementType::TransLabel, 154, 175, 16, 24, true},
      {"时钟1", ElementType::Timer, 58, 56, 26, 26, false},
      {"播放按钮", ElementType::PicBtn, 84, 216, 20, 16, true},
      {"前进按钮", ElementType::PicBtn, 116, 220, 25, 13, true},
      {"后退按钮", ElementType::PicBtn, 47, 218, 25, 14, true},
      {"编辑按钮", ElementType::PicBtn, 80, 184, 32, 16, true},
      {"列表框1", ElementType::ListBox, 16, 18, 152, 158, true},
      {"暂停按钮", ElementType::PicBtn, 84, 216, 20, 15, true},
  };
  // Has to stop the test on a mismatch: the loop below indexes expected with positions from
  // t.controls, and a longer control list would read past the end of the array.
  ASSERT_EQ(t.controls.size(), std::size(expected));
  for (size_t i = 0; i < t.controls.size(); ++i) {
    const core::ControlDef& c = t.controls[i];
    const Expected& e = expected[i];
    EXPECT_EQ(c.name, e.name) << i;
    EXPECT_EQ(c.type, e.type) << e.name;
    EXPECT_EQ(std::make_tuple(c.left, c.top, c.width, c.height), std::make_tuple(e.left, e.top, e.width, e.height))
        << e.name;
    EXPECT_EQ(c.visible, e.visible) << e.name;
    EXPECT_FALSE(c.disabled) << e.name;
  }
}

TEST_F(ShippedTemplate, LabelFonts) {
  const core::ControlDef& down = t.controls[2];
  const core::ControlDef& up = t.controls[3];
  // The font is optional, so its presence is asserted before the dereferences below. Dereferencing
  // an empty optional is undefined behaviour.
  ASSERT_TRUE(down.font && up.font);
  const core::FontDef& d = *down.font;
  // A negative height and a zero width must come through unchanged, so the loader may not clamp
  // font sizes the way it refuses a negative control width.
  EXPECT_EQ(std::make_tuple(d.height, d.width, d.escapement, d.orientation, d.weight), std::make_tuple(-24, 0, 0, 0, 700));
  EXPECT_EQ(std::make_tuple(d.italic, d.underline, d.strikeOut, d.charSet, d.outPrecision, d.clipPrecision, d.quality,
                            d.pitchAndFamily),
            std::make_tuple(0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(d.faceName, "");
  const core::FontDef& u = *up.font;
  EXPECT_EQ(std::make_tuple(u.height, u.width, u.escapement, u.orientation, u.weight), std::make_tuple(-20, 0, 0, 0, 700));
  // The first label has 0 in all eight of these fields and could not show whether they are read at
  // all. Here 3, 2, 1 and 0x22 differ from each other, so a dropped or swapped value among the
  // last four shows up.
  EXPECT_EQ(std::make_tuple(u.italic, u.underline, u.strikeOut, u.charSet, u.outPrecision, u.clipPrecision, u.quality,
                            u.pitchAndFamily),
            std::make_tuple(0, 0, 0, 0, 3, 2, 1, 0x22));
  EXPECT_EQ(u.faceName, "DokChampa");
  // Iterates over pointers so that both labels are checked in place without copying the
  // definitions. These settings are the same for the two; only font and text differ.
  for (const core::ControlDef* label : {&down, &up}) {
    EXPECT_EQ(label->textColour, 0x0000FFFFu);
    EXPECT_EQ(label->effect, 0);
    EXPECT_EQ(label->hAlign, 1);
    EXPECT_EQ(label->vAlign, 1);
    EXPECT_FALSE(label->wordWrap);
  }
  EXPECT_EQ(down.text, "-");
  EXPECT_EQ(up.text, "+");
}

TEST_F(ShippedTemplate, ControlProperties) {
  const core::ControlDef& cover = t.controls[0];
  EXPECT_EQ(cover.displayMode, 1);
  EXPECT_EQ(cover.border, 0);
  EXPECT_EQ(cover.backColour, core::kColourButtonFace);
  EXPECT_TRUE(cover.animate);
  EXPECT_EQ(std::string(cover.picture.begin(), cover.picture.end()), ReadFile(std::string(ASSET_DIR) + "/cover.jpg"));

  EXPECT_EQ(t.controls[4].interval, 0);

  const core::ControlDef& list = t.controls[9];
  EXPECT_TRUE(list.items.empty());
  // -1 stands for no selection and is the one value that fits an empty list. A selection of 0 with
  // no entries is among the broken templates and is refused as out of range.
  EXPECT_EQ(list.currentSelection, -1);
  EXPECT_FALSE(list.sorted || list.multiColumn || list.multiSelect);
  EXPECT_EQ(list.rowSpacing, 1);
  EXPECT_EQ(list.textColour, 0x00000000u);
  EXPECT_EQ(list.backColour, 0x00FFFFFFu);
  // A control without a font ends up with an empty optional, not with a font whose fields are all
  // zero, so code using the list box can tell the two apart.
  EXPECT_FALSE(list.font.has_value());
  EXPECT_EQ(list.border, 0);
  // The address comparison is true for the list box alone, so this demands tabStop there and its
  // absence on the other controls. The loop variable has to be a reference: the address of a copy
  // would never equal &list.
  for (const core::ControlDef& c : t.controls) EXPECT_EQ(c.tabStop, &c == &list) << c.name;

  // Entries 5 and 10 name the same pair of pictures on purpose: the play and pause buttons share
  // their faces. Entry 8 is the one with a different transparent colour, which shows that the
  // value is read per button.
  struct Faces {
    size_t index;
    const char *normal, *pressed;
    uint32_t transparent;
  } const buttons[] = {{5, "play-normal.jpg", "play-pressed.jpg", core::kColourButtonFace},
                       {6, "next-normal.jpg", "next-pressed.jpg", core::kColourButtonFace},
                       {7, "prev-normal.jpg", "prev-pressed.jpg", core::kColourButtonFace},
                       {8, "menu-normal.jpg", "menu-pressed.jpg", 0x0000FFFF},
                       {10, "play-normal.jpg", "play-pressed.jpg", core::kColourButtonFace}};
  for (const Faces& f : buttons) {
    const core::ControlDef& b = t.controls[f.index];
    EXPECT_EQ(b.kind, 0) << b.name;
    EXPECT_FALSE(b.checked) << b.name;
    EXPECT_EQ(std::string(b.faceNormal.begin(), b.faceNormal.end()), ReadFile(std::string(ASSET_DIR) + "/" + f.normal));
    EXPECT_EQ(std::string(b.facePressed.begin(), b.facePressed.end()),
              ReadFile(std::string(ASSET_DIR) + "/" + f.pressed));
    // Hover and disabled faces are optional in effect: the buttons load with those two left empty,
    // while the normal and pressed faces must match their files byte for byte.
    EXPECT_TRUE(b.faceHover.empty() && b.faceDisabled.empty()) << b.name;
    EXPECT_EQ(b.transparentColour, f.transparent) << b.name;
  }
}

// The menu tree is stored as a flat list in which level gives the depth, so order carries meaning.
// An item belongs to the nearest earlier item one level up: the colour skins at level 2 sit under
// the level 1 item 皮肤, which sits under 文件 at level 0.
TEST_F(ShippedTemplate, Menus) {
  struct Expected {
    const char* caption;
    int level;
    bool invisible;
    const char* handler;
  } const expected[] = {
      {"文件", 0, true, ""},           {"添加MP3目录", 1, false, "OnAddFolderMenu"},
      {"删除MP3文件", 1, false, "OnDeleteEntryMenu"}, {"显示窗口", 1, false, "OnShowWindowMenu"},
      {"隐藏窗口", 1, false, "OnHideWindowMenu"},  {"皮肤", 1, false, ""},
      {"默认皮肤", 2, false, "OnSkinDefault"},     {"蓝黄色", 2, false, "OnSkinBlueYellow"},
      {"天蓝色", 2, false, "OnSkinSkyBlue"},       {"金色", 2, false, "OnSkinGold"},
      {"绿色", 2, false, "OnSkinGreen"},           {"白色", 2, false, "OnSkinWhite"},
      {"关于", 1, false, "OnAboutMenu"},           {"-", 1, false, ""},
      {"退出", 1, false, "OnExitMenu"},            {"编辑", 1, true, ""},
      {"显示背景", 2, false, "OnShowBackgroundMenu"},
  };
  // Guards the indexing of expected in the loop, so an added or removed menu item ends the test
  // here.
  ASSERT_EQ(t.menus.size(), std::size(expected));
  for (size_t i = 0; i < t.menus.size(); ++i) {
    const core::MenuItemDef& m = t.menus[i];
    EXPECT_EQ(m.caption, expected[i].caption) << i;
    EXPECT_EQ(m.level, expected[i].level) << i;
    EXPECT_EQ(m.invisible, expected[i].invisible) << i;
    EXPECT_FALSE(m.disabled || m.checked) << i;
    EXPECT_EQ(m.handler, expected[i].handler) << i;
  }
}

// Pins the bindings in template order. The broken templates count on these positions: binding 7,
// for example, is 音量缩小 with event -1, and changing it to -2 makes it collide with binding 6 on the
// same control.
TEST_F(ShippedTemplate, Bindings) {
  struct Expected {
    const char* element;
    int key;
    const char* handler;
  } const expected[] = {
      {"", 0, "OnWindowCreated"},           {"", 9, "OnTrayEvent"},
      {"", 1, "OnWindowQueryClose"},        {"", -4, "OnWindowRightButtonDown"},
      {"", 5, "OnWindowActivated"},         {"图片框1", -3, "OnCoverDoubleClick"},
      {"音量缩小", -2, "OnVolumeDownReleased"}, {"音量缩小", -1, "OnVolumeDownPressed"},
      {"音量放大", -2, "OnVolumeUpReleased"},   {"音量放大", -1, "OnVolumeUpPressed"},
      {"时钟1", 0, "OnTrackTimer"},          {"播放按钮", 0, "OnPlayButtonClick"},
      {"前进按钮", 0, "PlayNext"},             {"后退按钮", 0, "PlayPrevious"},
      {"编辑按钮", 0, "OnEditButtonClick"},    {"列表框1", 1, "PlaySelected"},
      {"列表框1", -4, "OnListRightButtonDown"}, {"暂停按钮", 0, "OnPauseButtonClick"},
      {"添加MP3目录", 0, "OnAddFolderMenu"},   {"删除MP3文件", 0, "OnDeleteEntryMenu"},
      {"显示窗口", 0, "OnShowWindowMenu"},     {"隐藏窗口", 0, "OnHideWindowMenu"},
      {"默认皮肤", 0, "OnSkinDefault"},        {"蓝黄色", 0, "OnSkinBlueYellow"},
      {"天蓝色", 0, "OnSkinSkyBlue"},          {"金色", 0, "OnSkinGold"},
      {"绿色", 0, "OnSkinGreen"},              {"白色", 0, "OnSkinWhite"},
      {"关于", 0, "OnAboutMenu"},              {"退出", 0, "OnExitMenu"},
      {"显示背景", 0, "OnShowBackgroundMenu"},
  };
  // Must equal the number of rows above, since the loop uses this length to index them. Adding a
  // binding to the template means adding a row and raising this number.
  ASSERT_EQ(t.bindings.size(), 31u);
  for (size_t i = 0; i < t.bindings.size(); ++i) {
    const core::BindingDef& b = t.bindings[i];
    EXPECT_EQ(b.element, expected[i].element) << i;
    EXPECT_EQ(b.eventKey, expected[i].key) << i;
    EXPECT_EQ(b.handler, expected[i].handler) << i;
    // Stops before the call below, because calling through a null function pointer would crash the
    // test program instead of reporting a failure.
    ASSERT_NE(b.fn, nullptr) << i;
    // The fake returns its own index and HandlerIndex looks up the index for the stored name. If
    // the loader paired a name with its neighbour's function, the two numbers would differ by one
    // and the check would fail.
    EXPECT_EQ(b.fn(EventArgs{}).value, HandlerIndex(b.handler)) << b.handler;  // the very function named
  }
}

// The template binds only handlers that the player's own table carries.
TEST(Template, ResolvesAgainstThePlayersHandlers) {
  Template t;
  std::string error;
  // The fake table is generated from the name list, so it cannot show that a handler is absent
  // from the player's table. Loading against ProgramHandlers() does: an unknown handler name makes
  // the load itself fail, with that name in the printed error.
  ASSERT_TRUE(Load(TemplateText(), t, &error, ProgramHandlers())) << error;
  for (const core::BindingDef& b : t.bindings) EXPECT_NE(b.fn, nullptr) << b.handler;
}

// ---- broken templates ---------------------------------------------------

struct Broken {
  // Labels the case in failure messages, since all cases run inside one test.
  const char* what;
  // Changes a parsed copy of the shipped template in one respect, so the rest stays valid and the
  // refusal can be traced to that change. Positions inside the edits refer to the shipped order of
  // controls, menus and bindings.
  std::function<void(json&)> edit;
  // Matched as a substring. Some entries include the path, such as "controls[0].left", and so also
  // check where the loader places the blame.
  const char* reason;  // part of the error text
};

// Controls by index: 0 图片框1, 1 系统音量1, 2 音量缩小, 3 音量放大, 4 时钟1,
// 5 播放按钮, 8 编辑按钮, 9 列表框1.
const Broken kBroken[] = {
    {"window field missing", [](json& j) { j["window"].erase("caption"); }, "window: missing field \"caption\""},
    {"control field missing", [](json& j) { j["controls"][5].erase("facePressed"); }, "missing field \"facePressed\""},
    {"menu field missing", [](json& j) { j["menus"][3].erase("level"); }, "menus[3]: missing field \"level\""},
    {"binding field missing", [](json& j) { j["bindings"][0].erase("event"); }, "missing field \"event\""},
    {"section missing", [](json& j) { j.erase("bindings"); }, "missing field \"bindings\""},
    {"font field missing", [](json& j) { j["controls"][3]["font"].erase("quality"); }, "missing field \"quality\""},
    {"text where a number goes", [](json& j) { j["controls"][0]["left"] = "16"; }, "controls[0].left: expected an integer"},
    {"fraction where an integer goes", [](json& j) { j["window"]["width"] = 185.5; }, "expected an integer"},
    {"number where a flag goes", [](json& j) { j["window"]["visible"] = 1; }, "expected true or false"},
    {"number where a text goes", [](json& j) { j["menus"][1]["caption"] = 7; }, "expected a string"},
    {"controls not a list", [](json& j) { j["controls"] = json::object(); }, "controls: expected an array"},
    {"control not an object", [](json& j) { j["controls"][2] = 5; }, "controls[2]: expected an object"},
    {"whole template a list", [](json& j) { j = json::array(); }, "expected an object"},
    {"integer beyond 32 bits", [](json& j) { j["controls"][0]["top"] = 4294967296LL; }, "out of range"},
    {"huge unsigned integer", [](json& j) { j["controls"][0]["top"] = 18446744073709551615ULL; }, "out of range"},
    {"negative width", [](json& j) { j["controls"][0]["width"] = -1; }, "out of range"},
    {"unknown control type", [](json& j) { j["controls"][1]["type"] = "Slider"; }, "unknown control type"},
    {"control type not a text", [](json& j) { j["controls"][1]["type"] = 3; }, "unknown control type"},
    {"unknown field", [](json& j) { j["controls"][4]["colour"] = "0x00000000"; }, "unknown field \"colour\""},
    {"field of another type", [](json& j) { j["controls"][4]["text"] = "x"; }, "unknown field \"text\""},
    {"colour as a number", [](json& j) { j["window"]["backColour"] = 15527148; }, "colour"},
    {"colour of six digits", [](json& j) { j["window"]["backColour"] = "0xECECEC"; }, "colour"},
    {"colour not hex", [](json& j) { j["controls"][2]["textColour"] = "0x0000FFFG"; }, "colour"},
    {"font not an object", [](json& j) { j["controls"][2]["font"] = "Arial"; }, "font: expected an object"},
    {"font byte field over 255", [](json& j) { j["controls"][3]["font"]["charSet"] = 256; }, "out of range"},
    {"face name too long", [](json& j) { j["controls"][3]["font"]["faceName"] = std::string(32, 'a'); },
     "longer than 31"},
    {"unknown asset", [](json& j) { j["window"]["background"] = "nope.jpg"; }, "unknown asset \"nope.jpg\""},
    {"asset name not a text", [](json& j) { j["controls"][5]["faceNormal"] = nullptr; }, "expected an asset name"},
    {"asset outside the asset folder", [](json& j) { j["controls"][0]["picture"] = "../assets/cover.jpg"; },
     "unknown asset"},
    {"text with no GBK form", [](json& j) { j["window"]["caption"] = U8(u8"播放") + "\xF0\x9F\x98\x80"; }, "ANSI code page"},
    {"level jumps by two", [](json& j) { j["menus"][1]["level"] = 2; }, "menus[1].level: out of range"},
    {"first menu item deeper than 0", [](json& j) { j["menus"][0]["level"] = 1; }, "menus[0].level: out of range"},
    {"negative level", [](json& j) { j["menus"][0]["level"] = -1; }, "out of range"},
    {"menu handler unknown", [](json& j) { j["menus"][6]["handler"] = "OnSkinPurple"; },
     "menus[6].handler: no handler named \"OnSkinPurple\""},
    {"menu handler empty", [](json& j) { j["menus"][6]["handler"] = ""; }, "expected a handler name or null"},
    {"binding handler unknown", [](json& j) { j["bindings"][12]["handler"] = "PlayNextOne"; },
     "bindings[12].handler: no handler named \"PlayNextOne\""},
    {"binding to no element", [](json& j) { j["bindings"][5]["element"] = U8(u8"图片框2"); }, "bindings[5].element: no element"},
    {"binding to a hidden menu caption typo", [](json& j) { j["bindings"][30]["element"] = U8(u8"显示背景 "); }, "no element"},
    {"event the element lacks", [](json& j) { j["bindings"][10]["event"] = -1; }, "has no event -1"},
    {"window event on a control", [](json& j) { j["bindings"][11]["event"] = 9; }, "has no event 9"},
    {"event bound twice", [](json& j) { j["bindings"][7]["event"] = -2; }, "bound twice"},
    {"window named and unnamed bound twice",
     [](json& j) { j["bindings"].push_back({{"element", U8(u8"启动窗口")}, {"event", 0}, {"handler", "OnWindowCreated"}}); },
     "bound twice"},
    {"two controls of one name", [](json& j) { j["controls"][10]["name"] = U8(u8"播放按钮"); }, "is taken"},
    {"control named like the window", [](json& j) { j["controls"][10]["name"] = U8(u8"启动窗口"); }, "is taken"},
    {"binding to a caption that a control also has",
     [](json& j) { j["menus"][16]["caption"] = U8(u8"列表框1"), j["bindings"][30]["element"] = U8(u8"列表框1"); },
     "more than one element"},
    {"selection beyond the entries", [](json& j) { j["controls"][9]["currentSelection"] = 0; }, "out of range"},
    {"entry not a text", [](json& j) { j["controls"][9]["items"] = {1}; }, "items[0]: expected a string"},
    {"window without a name", [](json& j) { j["window"]["name"] = ""; }, "needs a name"},
    {"label alignment out of range", [](json& j) { j["controls"][2]["hAlign"] = 3; }, "out of range"},
};

TEST(Template, BrokenTemplatesAreRefused) {
  const json good = json::parse(TemplateText());
  for (const Broken& b : kBroken) {
    // Starts each case from the intact template. Editing one shared value would pile up the
    // damage, and later cases would fail for an earlier reason.
    json j = good;
    b.edit(j);
    Template t;
    // A marker that a successful load would overwrite. Finding it afterwards proves that a refused
    // template leaves the caller's object as it was, with no half-loaded window.
    t.window.caption = "untouched";
    std::string error;
    // dump() throws on strings that are not valid UTF-8, so edits in the table must keep their
    // texts well formed. Malformed bytes are tried as raw text in the next test.
    EXPECT_FALSE(Load(j.dump(), t, &error)) << b.what;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.what << ": got \"" << error << "\"";
    EXPECT_EQ(t.window.caption, "untouched") << b.what;
    EXPECT_TRUE(t.controls.empty()) << b.what;
  }
}

TEST(Template, UnreadableTextIsRefused) {
  const std::string& full = TemplateText();
  // These texts go to the loader as they stand. Cutting at the last brace leaves the outer object
  // open, and in the UTF-8 case 0xC3 announces a continuation byte but is followed by 0x28, which
  // is not one.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not JSON", "hello"},
      {"truncated", full.substr(0, full.size() / 2)},
      {"cut before the last brace", full.substr(0, full.rfind('}'))},
      {"bad UTF-8 in a text", R"({"window": {"name": ")" + std::string("\xC3\x28") + "\"}}"},
      {"trailing garbage", full + "x"},
  };
  for (const auto& [what, text] : cases) {
    Template t;
    std::string error;
    EXPECT_FALSE(Load(text, t, &error)) << what;
    // Any message will do here, unlike in the table of broken templates, where part of the wording
    // is fixed.
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_TRUE(t.controls.empty()) << what;
  }
  Template t;
  // The error pointer is optional, so a failing load must not write through it when it is null. A
  // lone bracket is enough to make parsing fail.
  EXPECT_FALSE(Load("[", t, nullptr));  // no reason wanted
}

TEST(Template, EntriesAndAbsentPicturesAreAccepted) {
  json j = json::parse(TemplateText());
  // Two plain strings in braces become a JSON array; nlohmann makes an object only when each
  // element is itself a pair starting with a string. The second name needs no U8 because ASCII has
  // the same bytes in GBK and UTF-8.
  j["controls"][9]["items"] = {U8(u8"一.mp3"), "two.mp3"};
  // 1 is the highest index that two entries allow, so this tests the upper edge of the accepted
  // range.
  j["controls"][9]["currentSelection"] = 1;
  j["window"]["background"] = "";
  Template t;
  std::string error;
  ASSERT_TRUE(Load(j.dump(), t, &error)) << error;
  // The expected names are plain literals and therefore GBK, which shows that list entries go
  // through the text conversion like names and captions do.
  EXPECT_EQ(t.controls[9].items, (std::vector<std::string>{"一.mp3", "two.mp3"}));
  EXPECT_EQ(t.controls[9].currentSelection, 1);
  EXPECT_TRUE(t.window.background.empty());
}

}  // namespace
