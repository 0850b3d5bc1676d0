// Reads the window template from its JSON form (see docs/template.md).
// Strict: a field that is missing, of the wrong type, out of range or not
// known for its element is an error, as is a name that resolves to nothing.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "template.h"

namespace core {
namespace {

using nlohmann::json;

// Thrown inside the loader only; LoadTemplate turns it into the reason.
struct TemplateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Each check in the loader ends here. The exception leaves through all the readers up to
// LoadTemplate, so code after a failed check never runs and the readers need no error returns. The
// text becomes "path: reason", for example "window.width: out of range".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw TemplateError(where + ": " + what); }

// Reads the fields of one JSON object and checks, at the end, that it had no
// others.
class Fields {
 public:
  // Object, lookup and converter are held by reference and must outlive the reader; the document
  // in LoadTemplate does so for the whole of Read.
  Fields(const json& object, std::string where, const AssetLookup& assets, const TextConverter& toAnsi)
      : object_(object), where_(std::move(where)), assets_(assets), toAnsi_(toAnsi) {
    // The member is used here because the parameter has been moved from. Done reads the keys of
    // the object, which exist only for a JSON object.
    if (!object_.is_object()) Fail(where_, "expected an object");
  }

  const std::string& where() const { return where_; }
  std::string At(const std::string& key) const { return where_ + "." + key; }

  // Each typed reader fetches its value through here, because the key has to enter seen_ for Done
  // to accept it. A field holding null counts as present.
  const json& Get(const std::string& key) {
    auto it = object_.find(key);
    if (it == object_.end()) Fail(where_, "missing field \"" + key + "\"");
    seen_.insert(key);
    return *it;
  }

  // Reads a whole number within low and high, both included. A number written as 1.0 is stored as
  // floating point and is refused too.
  int Int(const std::string& key, int64_t low = std::numeric_limits<int32_t>::min(),
          int64_t high = std::numeric_limits<int32_t>::max()) {
    const json& v = Get(key);
    if (!v.is_number_integer()) Fail(At(key), "expected an integer");
    const auto n = v.get<int64_t>();
    // A number above the int64_t range would come out of get<int64_t> changed, so it is also
    // compared unsigned. With the default range, 18446744073709551615 would read as -1 in n and
    // pass the next check; this one refuses it.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(high)) Fail(At(key), "out of range");
    if (n < low || n > high) Fail(At(key), "out of range");
    return static_cast<int>(n);
  }

  bool Bool(const std::string& key) {
    const json& v = Get(key);
    if (!v.is_boolean()) Fail(At(key), "expected true or false");
    return v.get<bool>();
  }

  // A text of the template, in the ANSI code page.
  std::string Text(const std::string& key, size_t maxBytes = std::numeric_limits<size_t>::max()) {
    const json& v = Get(key);
    if (!v.is_string()) Fail(At(key), "expected a string");
    std::string text = Convert(v.get<std::string>(), At(key));
    // The limit counts bytes after conversion, not characters. Sixteen Chinese characters of two
    // bytes each make 32 bytes and are too long for a limit of 31.
    if (text.size() > maxBytes) Fail(At(key), "longer than " + std::to_string(maxBytes) + " bytes");
    return text;
  }

  // An identifier kept as written (handler names are plain ASCII).
  std::string Name(const std::string& key) {
    const json& v = Get(key);
    if (!v.is_string()) Fail(At(key), "expected a string");
    return v.get<std::string>();
  }

  // "0x" and eight hex digits, laid out as 0x00BBGGRR (or 0xFF000000).
  uint32_t Colour(const std::string& key) {
    const json& v = Get(key);
    if (!v.is_string()) Fail(At(key), "expected a colour string \"0xAABBGGRR\"");
    const std::string s = v.get<std::string>();
    // The length is tested first, so the two indexes after it stay inside the string. Sign, blanks
    // and shorter forms, which strtoul would take, are refused by this line and the loop.
    bool ok = s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    // The cast matters: isxdigit is undefined for negative values, which a byte above 127 gives
    // where char is signed.
    for (size_t i = 2; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
    if (!ok) Fail(At(key), "expected a colour string \"0xAABBGGRR\"");
    // Parsing starts behind the "0x". "0x00FF8000" gives blue 0xFF, green 0x80 and red 0x00.
    return static_cast<uint32_t>(std::strtoul(s.c_str() + 2, nullptr, 16));
  }

  // An asset by name, copied; "" for none.
  ByteVec Picture(const std::string& key) {
    const json& v = Get(key);
    if (!v.is_string()) Fail(At(key), "expected an asset name");
    const std::string name = v.get<std::string>();
    if (name.empty()) return {};
    std::optional<Bytes> bytes = assets_(name);
    if (!bytes) Fail(At(key), "unknown asset \"" + name + "\"");
    // An asset that is found but has no bytes is an error, so an empty result stands only for a
    // field that names no asset.
    if (!bytes->data || bytes->size <= 0) Fail(At(key), "asset \"" + name + "\" is empty");
    return ByteVec(bytes->data, bytes->data + bytes->size);
  }

  // Null gives no font, but the field itself must still be there. An object must carry all the
  // LOGFONTA values.
  std::optional<FontDef> Font(const std::string& key) {
    const json& v = Get(key);
    if (v.is_null()) return std::nullopt;
    // The nested object gets its own reader, as seen_ belongs to one object. Paths grow with it: a
    // bad height in the third control is reported at "controls[2].font.height".
    Fields f(v, At(key), assets_, toAnsi_);
    FontDef font;
    font.height = f.Int("height");
    font.width = f.Int("width");
    font.escapement = f.Int("escapement");
    font.orientation = f.Int("orientation");
    font.weight = f.Int("weight", 0, 1000);
    font.italic = static_cast<uint8_t>(f.Int("italic", 0, 255));
    font.underline = static_cast<uint8_t>(f.Int("underline", 0, 255));
    font.strikeOut = static_cast<uint8_t>(f.Int("strikeOut", 0, 255));
    font.charSet = static_cast<uint8_t>(f.Int("charSet", 0, 255));
    font.outPrecision = static_cast<uint8_t>(f.Int("outPrecision", 0, 255));
    font.clipPrecision = static_cast<uint8_t>(f.Int("clipPrecision", 0, 255));
    font.quality = static_cast<uint8_t>(f.Int("quality", 0, 255));
    font.pitchAndFamily = static_cast<uint8_t>(f.Int("pitchAndFamily", 0, 255));
    font.faceName = f.Text("faceName", 31);
    f.Done();
    return font;
  }

  // Public because list box items are array elements without a key of their own; ReadControl
  // passes the path of the item for the message.
  std::string Convert(const std::string& utf8, const std::string& where) const {
    std::optional<std::string> text = toAnsi_(utf8);
    if (!text) Fail(where, "text has no form in the ANSI code page");
    return *text;
  }

  // Every field of the object must have been read.
  void Done() const {
    // This works by what Get has recorded, so it must come after the last read. A new template
    // field needs a read in its reader as well; until then each template that carries it is
    // refused.
    for (auto it = object_.begin(); it != object_.end(); ++it)
      if (!seen_.count(it.key())) Fail(where_, "unknown field \"" + it.key() + "\"");
  }

 private:
  const json& object_;
  std::string where_;
  const AssetLookup& assets_;
  const TextConverter& toAnsi_;
  std::set<std::string> seen_;
};

// Window and Menu are left out, so a control cannot claim to be either. The spelling must match
// exactly, case included.
const std::map<std::string, ElementType> kControlTypes = {
    {"PicBox", ElementType::PicBox}, {"ListBox", ElementType::ListBox},       {"Timer", ElementType::Timer},
    {"PicBtn", ElementType::PicBtn}, {"TransLabel", ElementType::TransLabel}, {"SysVolume", ElementType::SysVolume},
};

// Every field is required, so the defaults in WindowDef do not stand in for a field left out. The
// order of the reads only decides which of several errors is reported first.
void ReadWindow(Fields& f, WindowDef& w) {
  w.name = f.Text("name");
  // The empty name already stands for the window in bindings, so an empty name here would add
  // nothing to bind by.
  if (w.name.empty()) Fail(f.At("name"), "the window needs a name");
  w.left = f.Int("left");
  w.top = f.Int("top");
  w.width = f.Int("width", 0);
  w.height = f.Int("height", 0);
  w.visible = f.Bool("visible");
  w.disabled = f.Bool("disabled");
  w.caption = f.Text("caption");
  w.border = f.Int("border", 0, 6);
  w.backColour = f.Colour("backColour");
  w.background = f.Picture("background");
  w.pictureMode = f.Int("pictureMode", 0);
  w.icon = f.Picture("icon");
  w.startPosition = f.Int("startPosition", 0);
  w.showInTaskbar = f.Bool("showInTaskbar");
  w.freeDrag = f.Bool("freeDrag");
  w.escCloses = f.Bool("escCloses");
  w.shape = f.Int("shape", 0);
  w.alwaysOnTop = f.Bool("alwaysOnTop");
  w.controlBox = f.Bool("controlBox");
  w.maxButton = f.Bool("maxButton");
  w.minButton = f.Bool("minButton");
  w.movable = f.Bool("movable");
  w.enterMovesFocus = f.Bool("enterMovesFocus");
  w.f1Help = f.Bool("f1Help");
  w.keepTitleActive = f.Bool("keepTitleActive");
  w.helpFile = f.Text("helpFile");
  w.helpContext = f.Int("helpContext");
  w.className = f.Text("className");
  w.musicPlayCount = f.Int("musicPlayCount", 0);
  f.Done();
}

// Reads the fields common to all controls, then those of the control's own type. A field of
// another type stays unread and makes Done fail: "interval" on a PicBox is an unknown field.
void ReadControl(Fields& f, ControlDef& c) {
  c.name = f.Text("name");
  if (c.name.empty()) Fail(f.At("name"), "a control needs a name");
  const json& type = f.Get("type");
  // A type that is no string takes the same way out as an unknown one, and dump prints whatever
  // was found.
  auto it = type.is_string() ? kControlTypes.find(type.get<std::string>()) : kControlTypes.end();
  if (it == kControlTypes.end()) Fail(f.At("type"), "unknown control type " + type.dump());
  c.type = it->second;
  c.left = f.Int("left");
  c.top = f.Int("top");
  c.width = f.Int("width", 0);
  c.height = f.Int("height", 0);
  c.visible = f.Bool("visible");
  c.disabled = f.Bool("disabled");
  switch (c.type) {
    case ElementType::PicBox:
      c.border = f.Int("border", 0);
      c.backColour = f.Colour("backColour");
      c.picture = f.Picture("picture");
      c.displayMode = f.Int("displayMode", 0);
      c.animate = f.Bool("animate");
      break;
    // The braces are needed: without them the later case labels would jump over the initialisation
    // of the reference below, which does not compile.
    case ElementType::ListBox: {
      c.border = f.Int("border", 0);
      c.sorted = f.Bool("sorted");
      c.multiColumn = f.Bool("multiColumn");
      c.rowSpacing = f.Int("rowSpacing", 0, 255);
      c.textColour = f.Colour("textColour");
      c.backColour = f.Colour("backColour");
      c.font = f.Font("font");
      c.multiSelect = f.Bool("multiSelect");
      c.tabStop = f.Bool("tabStop");
      const json& items = f.Get("items");
      if (!items.is_array()) Fail(f.At("items"), "expected an array of strings");
      for (size_t i = 0; i < items.size(); ++i) {
        const std::string where = f.At("items") + "[" + std::to_string(i) + "]";
        if (!items[i].is_string()) Fail(where, "expected a string");
        c.items.push_back(f.Convert(items[i].get<std::string>(), where));
      }
      // Must follow the loop, since the upper bound is the last item's index. Three items allow -1
      // to 2, and an empty list leaves only -1, no selection.
      c.currentSelection = f.Int("currentSelection", -1, static_cast<int64_t>(c.items.size()) - 1);
      break;
    }
    case ElementType::Timer:
      c.interval = f.Int("interval", 0);
      break;
    case ElementType::PicBtn:
      c.kind = f.Int("kind", 0, 1);
      c.checked = f.Bool("checked");
      c.faceNormal = f.Picture("faceNormal");
      c.faceHover = f.Picture("faceHover");
      c.facePressed = f.Picture("facePressed");
      c.faceDisabled = f.Picture("faceDisabled");
      c.transparentColour = f.Colour("transparentColour");
      break;
    case ElementType::TransLabel:
      c.text = f.Text("text");
      c.effect = f.Int("effect", 0, 3);
      c.font = f.Font("font");
      c.textColour = f.Colour("textColour");
      c.hAlign = f.Int("hAlign", 0, 2);
      c.wordWrap = f.Bool("wordWrap");
      c.vAlign = f.Int("vAlign", 0, 2);
      break;
    // A SysVolume has the common fields only. The other two cannot come out of kControlTypes and
    // are listed so that the switch names each element type.
    case ElementType::SysVolume:
    case ElementType::Window:
    case ElementType::Menu:
      break;
  }
  f.Done();
}

void ReadMenuItem(Fields& f, MenuItemDef& m, int previousLevel) {
  m.caption = f.Text("caption");
  if (m.caption.empty()) Fail(f.At("caption"), "a menu item needs a caption");
  // An item may go at most one level deeper than the one before it, but back by any number. The
  // caller starts with -1, so the first item must be at level 0. Levels 0, 1, 2, 0 pass; 0, 2
  // fails.
  m.level = f.Int("level", 0, previousLevel + 1);
  m.invisible = f.Bool("invisible");
  m.disabled = f.Bool("disabled");
  m.checked = f.Bool("checked");
  // Null is the one way to say "no handler". An empty string is refused, so an empty m.handler
  // afterwards has a single meaning.
  const json& handler = f.Get("handler");
  if (handler.is_null()) m.handler.clear();
  else if (handler.is_string() && !handler.get<std::string>().empty()) m.handler = handler.get<std::string>();
  else Fail(f.At("handler"), "expected a handler name or null");
  f.Done();
}

// The events that an element of each type raises.
bool IsEventOf(ElementType type, int key) {
  // The range runs from kEvWheel (-12) to kEvLeftDown (-1). These keys mean the same for each type
  // that has them, whereas 0 and above depend on the type: 0 is a click on a PicBtn but a
  // selection change in a ListBox.
  const bool common = key >= -12 && key <= -1;
  switch (type) {
    // The window's own keys have gaps: 2 and 7 are refused.
    case ElementType::Window:
      return common || key == 0 || key == 1 || key == 3 || key == 4 || key == 5 || key == 6 || key == 8 || key == 9;
    case ElementType::ListBox:
      return common || key == 0 || key == 1;
    case ElementType::PicBtn:
      return common || key == 0;
    case ElementType::PicBox:
    case ElementType::TransLabel:
      return common;
    case ElementType::Timer:
    case ElementType::Menu:
      return key == 0;
    case ElementType::SysVolume:
      return false;
  }
  return false;
}

// The first entry with the name wins, and case counts. An entry without a name is skipped before
// the comparison, which may not be given a null pointer. Both callers take a null result as "no
// such handler", which also covers an entry whose fn is null.
HandlerFn FindHandler(const HandlerTable& table, const std::string& name) {
  for (int i = 0; i < table.count; ++i)
    if (table.entries[i].name && name == table.entries[i].name) return table.entries[i].fn;
  return nullptr;
}

// Returns a reference into the parsed document, valid as long as that is. Going through Get also
// marks the key as read for the final top.Done.
const json& Array(Fields& top, const std::string& key) {
  const json& v = top.Get(key);
  if (!v.is_array()) Fail(key, "expected an array");
  return v;
}

// Window, controls and menus come before the bindings, because a binding is checked against the
// names they leave in elements. When a check fails, t is left half filled, so the caller passes a
// scratch object.
void Read(const json& doc, const AssetLookup& assets, const TextConverter& toAnsi, const HandlerTable& handlers,
          Template& t) {
  Fields top(doc, "template", assets, toAnsi);
  {
    Fields f(top.Get("window"), "window", assets, toAnsi);
    ReadWindow(f, t.window);
  }

  // Element names seen by bindings: "" and the window's name, controls,
  // menu captions. A name used twice cannot be bound.
  std::map<std::string, ElementType> elements;
  std::set<std::string> ambiguous;
  elements[""] = ElementType::Window;
  // The window is entered under two keys, which also makes its own name taken for the controls
  // below.
  elements[t.window.name] = ElementType::Window;
  auto addName = [&](const std::string& name, ElementType type) {
    // emplace keeps the first entry, so the type found under a name never changes; the repeat is
    // only noted. Menu captions may therefore repeat each other or an element's name, and it
    // becomes an error only when a binding uses that name.
    if (!elements.emplace(name, type).second) ambiguous.insert(name);
  };

  const json& controls = Array(top, "controls");
  for (size_t i = 0; i < controls.size(); ++i) {
    Fields f(controls[i], "controls[" + std::to_string(i) + "]", assets, toAnsi);
    ControlDef c;
    ReadControl(f, c);
    // Controls are stricter than menu items: a second use of a name fails at once, bound or not.
    if (elements.count(c.name)) Fail(f.At("name"), "the name \"" + c.name + "\" is taken");
    elements[c.name] = c.type;
    t.controls.push_back(std::move(c));
  }

  const json& menus = Array(top, "menus");
  int previousLevel = -1;
  for (size_t i = 0; i < menus.size(); ++i) {
    Fields f(menus[i], "menus[" + std::to_string(i) + "]", assets, toAnsi);
    MenuItemDef m;
    ReadMenuItem(f, m, previousLevel);
    // Only the handler's name is stored with the item; the lookup here makes a wrong name fail at
    // load time.
    if (!m.handler.empty() && !FindHandler(handlers, m.handler))
      Fail(f.At("handler"), "no handler named \"" + m.handler + "\"");
    previousLevel = m.level;
    addName(m.caption, ElementType::Menu);
    t.menus.push_back(std::move(m));
  }

  const json& bindings = Array(top, "bindings");
  std::set<std::pair<std::string, int>> bound;
  for (size_t i = 0; i < bindings.size(); ++i) {
    Fields f(bindings[i], "bindings[" + std::to_string(i) + "]", assets, toAnsi);
    BindingDef b;
    // Read as Text, not as Name: the keys of elements are converted names, and an unconverted one
    // with Chinese characters would not match.
    b.element = f.Text("element");
    b.eventKey = f.Int("event");
    b.handler = f.Name("handler");
    f.Done();
    auto element = elements.find(b.element);
    if (element == elements.end()) Fail(f.At("element"), "no element named \"" + b.element + "\"");
    if (ambiguous.count(b.element)) Fail(f.At("element"), "more than one element is named \"" + b.element + "\"");
    if (!IsEventOf(element->second, b.eventKey))
      Fail(f.At("event"), "\"" + b.element + "\" has no event " + std::to_string(b.eventKey));
    // Both names of the window are folded into "". For a window named Main, event 0 bound once to
    // "" and once to "Main" is thus caught as a double binding.
    const std::string key = element->second == ElementType::Window ? std::string() : b.element;
    // The pair is what must be unique, so one element can have many events, but a second handler
    // for the same event is refused.
    if (!bound.emplace(key, b.eventKey).second) Fail(f.where(), "the event is bound twice");
    b.fn = FindHandler(handlers, b.handler);
    if (!b.fn) Fail(f.At("handler"), "no handler named \"" + b.handler + "\"");
    t.bindings.push_back(std::move(b));
  }
  // Comes last, when the four top-level fields have been fetched; any further one is an error.
  top.Done();
}

}  // namespace

// The reason for the exception being handled.
static std::string Reason() {
  try {
    // Throws the current exception again to sort it by type, so this may only be called while a
    // catch block is active; otherwise the program terminates. The specific types must stay ahead
    // of std::exception, which is a base of both.
    throw;
  } catch (const TemplateError& e) {
    return e.what();
  } catch (const nlohmann::json::exception& e) {
    return std::string("not a readable template: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("template not loaded: ") + e.what();
  } catch (...) {
    return "template not loaded";
  }
}

// No exception gets out of here: the result is true, or false with the reason in *error if the
// caller gave a place for it.
bool LoadTemplate(const std::string& text, const AssetLookup& assets, const TextConverter& toAnsi,
                  const HandlerTable& handlers, Template& out, std::string* error) {
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    Template t;
    Read(doc, assets, toAnsi, handlers, t);
    // Reached only after all checks have passed, so a failed load leaves out as it was.
    out = std::move(t);
    return true;
  } catch (...) {
    // Building the text can itself fail, for instance for lack of memory. That second exception is
    // dropped, and the caller still gets false.
    try {
      if (error) *error = Reason();
    } catch (...) {
    }
    return false;
  }
}

}  // namespace core
