#pragma once

// node is one element of a build pass: a fixed-size record in the build
// context's arena (context.h), valid until the next pass starts. The view
// sets it through chainable setters; layout, commit, painting, interaction,
// motion and accessibility read it afterwards. What must outlive the pass
// lives in the element's state (state.h), reached through `st`.
//
// Like state, the record belongs to the core while layout, painting, editing,
// interaction and motion add their fields in their own marked groups. A reused
// record starts from the defaults of resetNode; the storage of its lists is
// kept so that a steady frame allocates nothing.
//
// Thread contract: main (UI) thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orvo/ui/color.h"
#include "orvo/ui/key.h"
#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

class context;
struct state;

// A length: unit 0 not set, 1 points, 2 percent of the containing size.
struct length {
  float v = 0;
  uint8_t u = 0;
};

// A minimum or maximum: bit 0 of `set` means px is given, bit 1 pct.
struct bound {
  float px = 0;
  float pct = 0;
  uint8_t set = 0;
};

// Alignment: start, centre, end, stretch, space between/around/evenly,
// baseline; kAlignUnset lets the layout's default apply.
using Align = uint8_t;
inline constexpr Align kAlignStart = 0;
inline constexpr Align kAlignCenter = 1;
inline constexpr Align kAlignUnset = 8;

// Behaviour bits of node::flags that the core itself reads.
inline constexpr uint32_t kFlagAbsolute = 0x100;
inline constexpr uint32_t kFlagDisabled = 0x200;
inline constexpr uint32_t kFlagPassThrough = 0x800;
inline constexpr uint32_t kFlagModal = 0x400000;

// Bits of layoutStyle::dir.
inline constexpr uint8_t kDirRTL = 1;
inline constexpr uint8_t kDirExplicit = 2;

// Layout inputs, embedded in the node so that they read as its own fields.
struct layoutStyle {
  std::string text;
  Kind kind = Kind::kBox;
  bool row = false, wrap = false, reverse = false, wrapReverse = false;
  uint8_t dir = 0;      // kDirRTL, kDirExplicit
  uint8_t logical = 0;  // which physical sides hold logical start/end values
  Align justify = kAlignUnset, align = kAlignUnset, self = kAlignUnset, alignContent = kAlignUnset;
  float gapX = 0, gapY = 0;
  std::array<float, 4> pad{}, border{}, margin{};  // top, right, bottom, left
  length width, height;
  bound minW, minH, maxW, maxH;
  float grow = 0, shrink = 1;
  length basis;
  std::array<length, 4> inset{};
  float aspect = 0;
  bool grid = false;
  Align justifyItems = kAlignUnset;
  struct {
    int16_t col = 0, row = 0, colSpan = 0, rowSpan = 0;
  } cell;
  Align justifySelf = kAlignUnset;
  bool sticky = false, baselines = false;
  int maxLines = 0;
  bool single = false, noWrap = false, balance = false, pretty = false, keepSpaces = false;
  std::string ellipsis;
};

// Bits of textStyle::set for properties the core writes.
inline constexpr uint32_t kTextFamily = 0x1;
inline constexpr uint32_t kTextSize = 0x2;
inline constexpr uint32_t kTextColor = 0x10;
inline constexpr uint32_t kTextLang = 0x8000;

// Text style; a property whose bit of `set` is clear comes from the nearest
// ancestor that sets it.
struct textStyle {
  uint32_t set = 0;
  std::string family;
  float size = 0;
  int weight = 0;
  bool italic = false;
  Color color;
  float lineHeight = 0;
  bool fixedLine = false;
  Align align = 0;
  bool underline = false, wavy = false, dotted = false, solid = false;
  bool strike = false;
  float spacing = 0;
  std::string features;
  std::string lang;
  Color decoColor;
  float decoThick = 0;
  float decoOffset = 0;
  Color background;
  Color selection;
  Color caret;
  float strokeWidth = 0;
  Color strokeColor;
  float tabSize = 0;
  struct {
    float x = 0, y = 0, blur = 0;
    Color color;
  } shadow;
};

struct shadow {
  float x = 0, y = 0, blur = 0, spread = 0;
  Color color;
  bool inset = false;
};

struct node : layoutStyle {
  // --- Core: identity, tree and arena ---
  uint64_t epoch = 0;  // pass generation that built the node
  Key key;             // unset when unkeyed
  context* c = nullptr;
  uint64_t id = 0;
  uint32_t flags = 0;
  node* parent = nullptr;
  node* first = nullptr;
  node* last = nullptr;
  node* next = nullptr;
  int nchild = 0;
  int depth = 0;     // root 0, overlay root 1
  state* st = nullptr;
  std::string widget;  // name of the widget that created state under this id
  node* popover = nullptr;  // the element this one is attached to
  uint8_t attach = 0;       // requested anchor pair, 0 when not attached
  int32_t zIndex = 0;
  bool zOrder = false;  // children need z-ordered painting
  int32_t serial = 0;   // arena slot + 1

  // --- Appearance ---
  Color bg;
  uint8_t fill = 0;
  Color borderC;
  std::array<float, 4> radius{};
  std::vector<shadow> shadows;  // storage kept across reuse
  float blur = 0;
  float opacity = 0;
  bool opacitySet = false;
  uint8_t cursor = 0;  // pointer shape + 1, 0 when not set
  bool hidden = false;
  bool ignoreInput = false, accessHidden = false, accessDisabled = false;
  textStyle ts;
  std::string label;

  // --- Layout: laid-out box and measurement cache ---
  float x = 0, y = 0, w = 0, h = 0;
  double contentW = 0, contentH = 0;
  std::array<float, 4> barInset{};
  uint8_t intrOK = 0;  // cached intrinsic size still valid
  std::vector<scene::Rect> frags;  // inline text fragments; storage kept
};

// Resets n to a fresh record, keeping the storage of its reusable lists.
void resetNode(node& n);

}  // namespace orvo::ui
