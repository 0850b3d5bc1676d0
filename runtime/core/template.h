// The window template: the window, its controls in stacking order (first on
// top), the stored menu items with levels, and the event bindings, as read
// from the embedded template data. Texts are in the ANSI code page (936).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../runtime.h"

namespace core {

enum class ElementType { Window, Menu, PicBox, ListBox, Timer, PicBtn, TransLabel, SysVolume };

using ByteVec = std::vector<unsigned char>;

// The 60-byte LOGFONTA record, field by field.
struct FontDef {
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::string faceName;  // at most 31 bytes
};

constexpr uint32_t kColourButtonFace = 0xFF000000;  // back colour: system face; else "no colour"

struct WindowDef {
  std::string name;  // the template's identifier of the window
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true, disabled = false;
  std::string caption;
  int border = 0;
  uint32_t backColour = kColourButtonFace;
  ByteVec background;  // picture data, empty for none
  int pictureMode = 0;
  ByteVec icon;
  int startPosition = 0;  // 1: centred on the primary screen
  bool showInTaskbar = true, freeDrag = false, escCloses = false;
  int shape = 0;
  bool alwaysOnTop = false;
  bool controlBox = true, maxButton = false, minButton = false, movable = true;
  bool enterMovesFocus = false, f1Help = false, keepTitleActive = false;
  std::string helpFile, className;
  int helpContext = 0, musicPlayCount = 0;
};

struct ControlDef {
  std::string name;
  ElementType type = ElementType::PicBox;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true, disabled = false;
  // PicBox
  int border = 0;
  uint32_t backColour = kColourButtonFace;  // PicBox, ListBox
  ByteVec picture;
  int displayMode = 0;
  bool animate = false;
  // ListBox
  bool sorted = false, multiColumn = false, multiSelect = false, tabStop = false;
  int rowSpacing = 0;
  uint32_t textColour = 0;  // ListBox, TransLabel
  std::optional<FontDef> font;  // ListBox, TransLabel; none: default GUI font
  int currentSelection = -1;
  std::vector<std::string> items;
  // Timer
  int interval = 0;
  // PicBtn
  int kind = 0;
  bool checked = false;
  ByteVec faceNormal, faceHover, facePressed, faceDisabled;
  uint32_t transparentColour = kColourButtonFace;  // 0xFF000000: none
  // TransLabel
  std::string text;
  int effect = 0, hAlign = 0, vAlign = 0;
  bool wordWrap = false;
};

struct MenuItemDef {
  std::string caption;
  int level = 0;
  bool invisible = false, disabled = false, checked = false;
  std::string handler;  // empty: none
};

struct BindingDef {
  std::string element;  // "" the window, else a control or menu item caption
  int eventKey = 0;
  std::string handler;
  HandlerFn fn = nullptr;  // resolved from the program's handler table
};

struct Template {
  WindowDef window;
  std::vector<ControlDef> controls;  // stacking order, first on top
  std::vector<MenuItemDef> menus;    // stored order
  std::vector<BindingDef> bindings;
};

// Looks an embedded asset up by its name in the template ("background.jpg").
using AssetLookup = std::function<std::optional<Bytes>(const std::string& name)>;
// Converts a UTF-8 text of the template to the ANSI code page.
using TextConverter = std::function<std::optional<std::string>(const std::string& utf8)>;

// Parses template data (JSON, UTF-8). Any missing field, wrong type, unknown
// element type, unknown asset, unknown element in a binding or handler name
// that the table lacks is an error: returns false with a reason in *error.
bool LoadTemplate(const std::string& json, const AssetLookup& assets, const TextConverter& toAnsi,
                  const HandlerTable& handlers, Template& out, std::string* error);

}  // namespace core
