#pragma once

// node is one element of a build pass: a fixed-size record in the build
// context's arena (context.h), valid until the next pass starts. The view
// sets it through chainable setters; layout, commit, painting, interaction,
// motion and accessibility read it afterwards. What must outlive the pass
// lives in the element's state (state.h), reached through `st`.
//
// Like state, the record belongs to the core while layout, painting, editing,
// interaction and motion add their fields in their own marked groups. The
// groups are ordered by how often a frame reads them: what every walk reads
// first (nodeWalk), then the layout style and what the layout memo compares,
// then the rest; a field read on every element of every frame belongs near
// the front. A reused record starts from the defaults of resetNode; the
// storage of its lists is kept so that a steady frame allocates nothing.
//
// Thread contract: main (UI) thread only.

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"
#include "orvo/transfer/data.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/core/commit.h"
#include "orvo/ui/core/deep_ptr.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/layout/layout_values.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/motion/pose.h"
#include "orvo/ui/paint/mask.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/style/color.h"
#include "orvo/ui/style/gradient.h"
#include "orvo/ui/style/style_name.h"
#include "orvo/ui/textbuf/selected_text.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::platform {
struct AccessNode;
}

namespace orvo::ui {

class TextInputClient;
class WebView;
class context;
class Effect;
class Material;
class WebView;
class Painter;
struct ScrollState;
struct listFrame;
struct listSpec;
struct Theme;
struct formLabels;
struct tableFit;
struct toolbarItem;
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
inline constexpr Align kAlignEnd = 2;
inline constexpr Align kAlignStretch = 3;
inline constexpr Align kAlignSpaceBetween = 4;
inline constexpr Align kAlignSpaceAround = 5;
inline constexpr Align kAlignSpaceEvenly = 6;
inline constexpr Align kAlignBaseline = 7;
inline constexpr Align kAlignUnset = 8;

// Behaviour bits of node::flags.
inline constexpr uint32_t kFlagPressTarget = 0x1;
inline constexpr uint32_t kFlagFocusable = 0x2;
inline constexpr uint32_t kFlagTextField = 0x4;
inline constexpr uint32_t kFlagDragsWindow = 0x8;
inline constexpr uint32_t kFlagScrollX = 0x10;
inline constexpr uint32_t kFlagScrollY = 0x20;
inline constexpr uint32_t kFlagClipX = 0x40;
inline constexpr uint32_t kFlagClipY = 0x80;
inline constexpr uint32_t kFlagAbsolute = 0x100;
inline constexpr uint32_t kFlagDisabled = 0x200;
inline constexpr uint32_t kFlagTracksPointer = 0x400;
inline constexpr uint32_t kFlagPassThrough = 0x800;
inline constexpr uint32_t kFlagDraggable = 0x1000;
inline constexpr uint32_t kFlagTracksHover = 0x2000;
inline constexpr uint32_t kFlagNoFocusRing = 0x4000;
inline constexpr uint32_t kFlagFileDrop = 0x8000;
inline constexpr uint32_t kFlagSelectableText = 0x20000;
inline constexpr uint32_t kFlagInvisible = 0x40000;
inline constexpr uint32_t kFlagDebug = 0x80000;
inline constexpr uint32_t kFlagListChoice = 0x200000;  // a selectable list row
inline constexpr uint32_t kFlagToggle = 0x100000;      // a checkbox or switch
inline constexpr uint32_t kFlagModal = 0x400000;
inline constexpr uint32_t kFlagKeepsFocus = 0x2000000;
inline constexpr uint32_t kFlagInert = 0x8000000;
inline constexpr uint32_t kFlagRouterPage = 0x10000000;
inline constexpr uint32_t kFlagNotTabStop = 0x20000000;
inline constexpr uint32_t kFlagDividers = 0x40000000;
inline constexpr uint32_t kFlagUnselectable = 0x80000000;

// Bits of layoutStyle::logical: sides that hold logical start or end values.
inline constexpr uint8_t kLogicalPadding = 0x01 | 0x02;
inline constexpr uint8_t kLogicalMargin = 0x04 | 0x08;
inline constexpr uint8_t kLogicalBorder = 0x10 | 0x20;
inline constexpr uint8_t kLogicalInsetStart = 0x40;
inline constexpr uint8_t kLogicalInsetEnd = 0x80;

// Fill kinds of node::fill.
inline constexpr uint8_t kFillSolid = 0;
inline constexpr uint8_t kFillLinear = 1;
inline constexpr uint8_t kFillStripes = 2;
inline constexpr uint8_t kFillMaterial = 3;
inline constexpr uint8_t kFillConic = 4;
inline constexpr uint8_t kFillRadial = 5;

// An anchor point of a box, 0..14: 0..8 the 3 x 3 grid (row x 3 + column),
// 9..11 top, centre and bottom of the start edge, 12..14 of the end edge.
using Anchor = uint8_t;
// A packed anchor pair (first on the target, second on the element):
// first x 15 + second + 1, 0 when not attached.
using attachment = uint8_t;

// Packs an anchor pair, clamping each anchor to 14.
attachment packAttachment(Anchor first, Anchor second);
// The pair of a packed attachment; (0, 0) for none.
std::pair<Anchor, Anchor> unpackAttachment(attachment a);
// The attachment moved to the other side horizontally and/or vertically.
attachment flipped(attachment a, bool horizontal, bool vertical);
// The anchor's position as fractions (x, y) of a box in direction rtl.
std::pair<float, float> anchorFraction(Anchor anchor, bool rtl);
// The bound against an available size (negative or NaN: not known); false
// when there is none. isMin chooses how points and percent combine.
bool resolveBound(const bound& b, float available, bool isMin, float* out);
// The 1-to-4 rule: top, right, bottom, left from 1 to 4 values; zeros for any
// other count. Inline, as the padding, margin and border setters take it.
inline std::array<float, 4> sides(std::initializer_list<float> values) {
  const float* v = values.begin();
  switch (values.size()) {
    case 1:
      return {v[0], v[0], v[0], v[0]};
    case 2:
      return {v[0], v[1], v[0], v[1]};
    case 3:
      return {v[0], v[1], v[2], v[1]};
    case 4:
      return {v[0], v[1], v[2], v[3]};
    default:
      return {0, 0, 0, 0};
  }
}

// Bits of layoutStyle::dir.
inline constexpr uint8_t kDirRTL = 1;
inline constexpr uint8_t kDirExplicit = 2;

// What every walk over a pass's records reads (the layout memo's, the
// replay of stored boxes, placement, the commit's skip and painting): the
// tree, identity, the laid-out box and the few bits that steer the walks.
// It opens the record and fills two cache lines of its own, so that a walk
// over a large page fetches those rather than the whole record.
struct nodeWalk {
  context* c = nullptr;
  state* st = nullptr;
  node* parent = nullptr;
  node* first = nullptr;
  node* next = nullptr;
  node* scrollWith = nullptr;  // follows this element's horizontal scroll
  uint64_t id = 0;
  uint32_t flags = 0;
  int32_t serial = 0;  // arena slot + 1
  // --- Layout: the laid-out box ---
  float x = 0, y = 0, w = 0, h = 0;
  double contentW = 0, contentH = 0;
  uint64_t laid = 0;                       // sequence number of the last layoutBox
  std::shared_ptr<const text::Layout> tl;  // a text element's layout
  Kind kind = Kind::kBox;
  uint8_t lay = 0;     // memo bits kLayRecord, kLayReuse
  uint8_t intrOK = 0;  // cached intrinsic size still valid
  bool hidden = false;
  bool sticky = false;
  uint8_t leaving = 0;  // an exit ghost: 1 of an in-flow element, 2 of an absolute one
  // The rarely set fields (node::rare) were written by this pass's element.
  bool rareSet = false;
  // The commit skipped this element's unchanged subtree (commit.cpp): the
  // ink of its children is the one their states kept, which painting takes
  // back as it reaches them.
  bool inkLazy = false;
};
static_assert(sizeof(nodeWalk) <= 128, "the walked fields must stay within two cache lines");

// Layout inputs, embedded in the node so that they read as its own fields.
//
// Every write of a field before the text is followed by noteStyle on that
// field: the setters do it, and so does the toolkit where
// it writes them itself. noteStyle folds the field's place and its new value
// into styleWrites, in order, while the record is being built and still in
// cache. The same writes in the same order leave the same values, so the
// layout memo compares that one word (up to the hash's collision chance)
// instead of reading the whole style back cold (layout_cache.cpp). A write
// left unnoted would let the memo replay a stale layout.
struct layoutStyle {
  bool row = false, wrap = false, reverse = false, wrapReverse = false;
  uint8_t dir = 0;      // kDirRTL, kDirExplicit
  uint8_t logical = 0;  // which physical sides hold logical start/end values
  Align justify = kAlignUnset, align = kAlignUnset, self = kAlignUnset, alignContent = kAlignUnset;
  float gapX = 0, gapY = 0;
  std::array<float, 4> pad{}, border{}, margin{};  // top, right, bottom, left
  length width, height;
  float grow = 0, shrink = 1;
  length basis;
  float aspect = 0;
  bool grid = false;
  Align justifyItems = kAlignUnset;
  struct {
    int16_t col = 0, row = 0, colSpan = 0, rowSpan = 0;
  } cell;
  Align justifySelf = kAlignUnset;
  bool baselines = false;
  int maxLines = 0;
  bool single = false, noWrap = false, balance = false, pretty = false, keepSpaces = false;
  // What the layout memo reads of the style closes it, so that its lines run
  // on into the memo's fields of the node (memoBegin).
  std::string text;
  uint64_t styleWrites = 0;  // the fold of the noted writes; 0 for none

  // Records the value just written to one or more of the fields above
  // (before the text); a field of an array or a length is noted whole. Only
  // the fields themselves can be noted: a field's place is its address, so
  // a temporary (a cast, a converted value) would not compile.
  template <class... Field>
  void noteStyle(Field&... fields) {
    (noteField(fields), ...);
  }

 private:
  static constexpr uint64_t kStyleStep = 0x9E3779B97F4A7C15ull;
  // One step per scalar: its place in the style (which field, which part)
  // above 48 bits, an extra byte (a length's unit, a bound's set bits) and
  // its 32 bits below, so that a step tells every written value apart.
  void fold(const void* field, uint64_t extra, uint32_t bits) {
    uint64_t place = static_cast<uint64_t>(static_cast<const char*>(field) -
                                           reinterpret_cast<const char*>(this));
    styleWrites = (styleWrites + (place << 48 | extra << 32 | bits)) * kStyleStep;
  }
  void noteField(const bool& f) { fold(&f, 0, f ? 1 : 0); }
  void noteField(const uint8_t& f) { fold(&f, 0, f); }
  void noteField(const int16_t& f) { fold(&f, 0, static_cast<uint16_t>(f)); }
  void noteField(const int& f) { fold(&f, 0, static_cast<uint32_t>(f)); }
  void noteField(const float& f) { fold(&f, 0, std::bit_cast<uint32_t>(f)); }
  void noteField(const length& f) { fold(&f, f.u, std::bit_cast<uint32_t>(f.v)); }
  void noteField(const bound& f) {
    fold(&f.px, f.set, std::bit_cast<uint32_t>(f.px));
    fold(&f.pct, f.set, std::bit_cast<uint32_t>(f.pct));
  }
  // Spelled out: as a loop the compiler kept, each side's place in the
  // record was worked out at run time.
  template <class T>
  void noteField(const std::array<T, 4>& f) {
    noteField(f[0]);
    noteField(f[1]);
    noteField(f[2]);
    noteField(f[3]);
  }
  // A field of another type would reach an overload above through a
  // converted temporary, whose address is not the field's.
  template <class T>
  void noteField(const T&) = delete;
};

// Bits of textStyle::set for properties the core writes.
inline constexpr uint32_t kTextFamily = 0x1;
inline constexpr uint32_t kTextSize = 0x2;
inline constexpr uint32_t kTextColor = 0x10;
inline constexpr uint32_t kTextLang = 0x8000;
// The bits the text setters write.
inline constexpr uint32_t kTextWeight = 0x4;
inline constexpr uint32_t kTextItalic = 0x8;
inline constexpr uint32_t kTextLineHeight = 0x20;
inline constexpr uint32_t kTextAlign = 0x40;
inline constexpr uint32_t kTextUnderline = 0x80;
inline constexpr uint32_t kTextStrike = 0x100;
inline constexpr uint32_t kTextSpacing = 0x200;
inline constexpr uint32_t kTextFeatures = 0x400;
inline constexpr uint32_t kTextDecoColor = 0x800;
inline constexpr uint32_t kTextDecoThick = 0x1000;
inline constexpr uint32_t kTextBackground = 0x2000;
inline constexpr uint32_t kTextSelection = 0x4000;
inline constexpr uint32_t kTextDecoOffset = 0x10000;
inline constexpr uint32_t kTextCaret = 0x20000;
inline constexpr uint32_t kTextStroke = 0x40000;
inline constexpr uint32_t kTextTabSize = 0x80000;
inline constexpr uint32_t kTextShadow = 0x100000;

// Text style; a property whose bit of `set` is clear comes from the nearest
// ancestor that sets it. Its names are pooled (style_name.h): a style every
// element carries stays small and copies without the heap.
//
// What every element's record carries of it (node::ts): the properties that
// change how a text is laid out (kTextLayoutBits), which the layout memo
// reads, and the colour. The four-byte scalars go first and the one-byte
// ones last, after the colour, so that no padding lengthens the record.
struct textBase {
  uint32_t set = 0;
  float size = 0;
  int weight = 0;
  float lineHeight = 0;
  float spacing = 0;
  float tabSize = 0;
  styleName family;
  styleName features;
  styleName lang;
  Color color;
  bool italic = false;
  bool fixedLine = false;
  Align align = 0;
};

// The rest, which few elements set: the decorations, the stroke, the shadow
// and the background, selection and caret colours. An element keeps what it
// sets of them in its rare block (nodeRare::decor); their bits of `set` are
// kTextDecorBits.
struct textDecor {
  bool underline = false, wavy = false, dotted = false, solid = false;
  bool strike = false;
  Color decoColor;
  float decoThick = 0;
  float decoOffset = 0;
  bool decoOffsetSet = false;  // an offset given explicitly, 0 included (element or run)
  Color background;
  Color selection;
  Color caret;
  float strokeWidth = 0;
  Color strokeColor;
  struct {
    float x = 0, y = 0, blur = 0;
    Color color;
  } shadow;
};

// The bits of textStyle::set whose properties lie in textDecor.
inline constexpr uint32_t kTextDecorBits = kTextUnderline | kTextStrike | kTextDecoColor |
                                           kTextDecoThick | kTextBackground | kTextSelection |
                                           kTextDecoOffset | kTextCaret | kTextStroke | kTextShadow;

// A whole text style, as an element's text is drawn with it (resolvedText).
struct textStyle : textBase, textDecor {};

struct shadow {
  float x = 0, y = 0, blur = 0, spread = 0;
  Color color;
  bool inset = false;
};

// Accessibility roles the core itself tells apart.
inline constexpr uint16_t kRoleRadioButton = RoleRadio;
inline constexpr uint16_t kRoleListBox = RoleListBox;
inline constexpr uint16_t kRoleTab = RoleTab;
inline constexpr uint16_t kRoleTabList = RoleTabList;
// Bits of node::ringSet: the focus ring's offset and colour were given.
inline constexpr uint8_t kRingOffsetSet = 1;
inline constexpr uint8_t kRingColorSet = 2;
// The value of node::checked for a checked element.
inline constexpr uint8_t kChecked = 2;

// Custom drawing of an element: under its content (Draw) or over it
// (DrawOver), given the element's box; and of the inline objects of rich
// text, given the object's index and box.
using drawFn = std::function<void(Painter&, Rect)>;
using drawObjectFn = std::function<void(Painter&, int, Rect)>;

// What few elements set, kept out of the node so that the records a frame
// resets and walks stay small: read through node::rare(), which answers the
// defaults for an element that set none, and written through node::more().
struct nodeRare {
  // --- Text: the part of the text style few elements set (textDecor) ---
  textDecor decor;
  // --- Appearance: stripes (fill kind 2) and the focus ring's offset and
  // colour (their bits in node::ringSet) ---
  struct {
    Color c;
    float width = 0, gap = 0, angle = 0;
  } stripes;
  float ringOffset = 0;
  Color ringColor;
  // --- Painting: the material painting the background (fill kFillMaterial) ---
  std::shared_ptr<ui::Material> material;
  // --- Controls (controls.cpp): a styled button's background and the
  // colours it takes while hovered and pressed, as long as its background is
  // still that one ---
  Color styleBase, styleHover, stylePressed;

  // --- Motion: the pose's animation (pose.cpp) and the content transition
  // asked for in this build (content_transition.cpp) ---
  Animation poseAnim;
  ui::ContentTransition content;

  // --- Painting and editing: rich text (rich_text.cpp) and inline children
  // of a text (inline_text.cpp) ---
  std::string spansKey;  // the span string computed in this build
  // The text given at construction, saved when the children are first
  // composed so that composing again starts from it; paragraph marks that.
  std::string ownText;
  bool paragraph = false;

  // --- Accessibility: what assistive technology is told beyond role and
  // label ---
  std::string roleDescription, valueText;
  // With nameFrom: the label element's name goes before the own label.
  bool nameJoin = false;
  // Completes the element's platform node last (Access).
  std::function<void(platform::AccessNode*)> accFill;
  struct {
    double min = 0, max = 0, value = 0;
  } range;
  bool hasRange = false;
  int level = 0;
  bool expanded = false, busy = false;
  uint8_t current = 0, autoComplete = 0, hasPopup = 0, sort = 0;
  node* activeDescendant = nullptr;
  std::vector<node*> controls;
  float step = 0;               // accessibility step of a value element
  int setPos = 0, setSize = 0;  // position in its set from 1, the set's size; 0 unknown
  std::string keyShortcuts;     // chord texts separated by spaces

  // --- Forms (form.cpp) ---
  std::string description;   // accessible description: errors first, then descriptions
  bool invalid = false;      // the control's value is invalid
  node* nameFrom = nullptr;  // the label element whose text names this one
  bool labelledBy = false;   // the name comes from a label element

  // --- Custom hit testing and drawing (Draw, DrawOver, DrawObjects) ---
  std::function<bool(float, float, scene::Rect)> hitFn;
  drawFn paintFn;       // drawn under the content
  drawFn paintAfterFn;  // drawn over the content
  drawObjectFn objectFn;

  // --- Editing: a selectable container's copy of its selection ---
  std::function<transfer::Data(const std::vector<SelectedText>&)> copyData;
  // --- The embedded web view shown in the content box (web_view.h) ---
  std::shared_ptr<ui::WebView> webView;

  // --- Layout extras (layout_extras.h), run before measuring or layout ---
  tableFit* colFit = nullptr;                    // a column fit to apply
  std::vector<toolbarItem>* overflow = nullptr;  // a toolbar's overflow entries
  bool collapsed = false;                        // an item the toolbar hid
  bool opensMenu = false;                        // pressing it opens a menu
  bool hasContextMenu = false;                   // answers context requests with a menu
  formLabels* form = nullptr;                    // labels to give one width

  // --- Painting: visual transform (transform.cpp) ---
  ui::Transform transform;
  std::array<float, 2> translatePct{};   // percent of the laid-out width, height
  float originX = 0.5f, originY = 0.5f;  // fractions of the box
  bool originSet = false;
  bool backface = false;  // hidden when its 3D transform faces away
  // --- Motion: the pose asked for in this build (pose.cpp), as requested,
  // unnormalised ---
  Pose pose;
  // --- Painting: the pose as sampled by the commit (pose.cpp), after the
  // own transform; its fade, 0 to 1, fades the subtree like an opacity ---
  scene::Affine poseM;
  float poseFade = 0;

  // --- Input: the raw input handler and observer (HandleInput,
  // ObserveInput); an element with either is never skipped by the commit ---
  inputHandler inputFn;
  inputObserver observeFn;

  // --- Pictures: an image's or icon's content and how it fits its box ---
  uint8_t fit = 0;                 // how an image or icon fits its box
  float objectX = 0, objectY = 0;  // fitted content position - 0.5
  bool grayscale = false;
  SVG svg;           // an icon's document
  Bitmap image;      // an image element's picture, when it has no document
  float rotate = 0;  // an icon's rotation in degrees, as given
};

// What some elements set: the key, the widget's name, the label, the
// subtree's theme, the gradients, a layer effect, a value binding, inline
// fragments and text ranges, grid tracks, list and scroll-bar settings, the
// rarely set sizes and insets, a caret, the clip and masks, a blur, the
// stacking order, the border style, scrolling and control marks, the
// links to a bound scroll state and a list frame, and a text-input client.
// The layout memo reads the tracks, sizes, insets, ellipsis, caret, clip,
// blur, stacking order, links and client, and the commit the caret, the
// client and the scroll-bar insets, only of an element that wrote the
// block. Kept out of the node so that the record a frame resets
// stays small, and apart from nodeRare so that an element with only a key
// or a label is still one the commit may skip, and clearing the block for
// the next element costs a few cache lines. Read through node::extra(),
// which answers the defaults for an element that set none, and written
// through node::moreExtra().
struct nodeExtra {
  Key key;             // unset when unkeyed
  std::string widget;  // name of the widget that created state under this id
  std::string label;
  // The theme of this element's subtree, in force while its children build.
  std::shared_ptr<const Theme> themed;
  ui::LinearGradient grad;   // the linear fill (fill kind 1)
  deepPtr<gradients> grads;  // made on first use; kept on reuse
  // --- Painting: offscreen layers (effect_layer.cpp) ---
  ui::Effect* effect = nullptr;  // post-processes the element's layer; borrowed
  // --- Public interface: value input (value_input.h) ---
  void (*valueInput)(node& n) = nullptr;  // the binding function
  // --- Layout: an inline element's fragments in its text (inline_text.cpp) ---
  std::vector<scene::Rect> frags;  // storage kept
  // An inline element's text range in its parent's text: start, end.
  std::array<int64_t, 2> runes{};
  // --- Layout: grid tracks ---
  std::vector<Track> cols, rows;  // storage kept
  // --- Lists (list_build.cpp, list_layout.cpp) and scroll bars ---
  listSpec* spec = nullptr;  // a List made without a row builder, in this pass
  float gridFit = 0;         // a grid list's least cell width
  double scrollBase = 0;     // content offset subtracted from the vertical scroll
  std::array<float, 4> barInset{};
  // --- Layout: the sizes and offsets few elements set, which the layout
  // memo reads of an element that wrote the block (layout_cache.cpp): the
  // minimum and maximum sizes, an absolute element's insets (top, right,
  // bottom, left) and the ellipsis of a text cut short ---
  bound minW, minH, maxW, maxH;
  std::array<length, 4> inset{};
  std::string ellipsis;
  // --- Commit: the caret the element draws itself, local (TextCaret) ---
  Rect caret;
  // --- Painting: the inset clip and masks (mask.cpp), made on first use
  // and kept, a layer blur and the stacking order among siblings ---
  deepPtr<clipping> clipSettings;
  float blur = 0;
  int32_t zIndex = 0;
  ui::BorderStyle borderStyle = ui::BorderStyle::kSolid;
  // --- Scrolling: scroll bars kept shown, snapping (snap.cpp) and a
  // horizontally scrolling list's least row width ---
  bool keepScrollbars = false;
  uint8_t snap = 0;       // SnapNone, SnapMandatory, SnapProximity
  uint8_t snapAlign = 0;  // low 4 bits horizontal, high 4 vertical; Align + 1, 0 unset
  float rowWidth = 0;
  // --- Controls and accessibility: a focus group that selects as it moves,
  // a drawn-menu item that leaves the menu open, a vertical value element
  // (a vertical slider), one segment of a segmented control, an expandable
  // item ---
  bool groupSelects = false;
  bool keepOpen = false;
  bool vertical = false;
  bool segment = false;
  bool expandable = false;
  // --- Core: the links to other elements of the same build that few
  // elements have; any of them makes the element one the commit walks ---
  node* popover = nullptr;       // the element this one is attached to
  node* focusTo = nullptr;       // takes focus in this one's place
  ScrollState* track = nullptr;  // bound by TrackScroll in this build (scroll.cpp)
  listFrame* list = nullptr;     // the build frame of a list's row container (list_build.cpp)
  // The element whose scrollbar settings apply instead of these, when one
  // element scrolls with another.
  node* barsFrom = nullptr;
  listFrame* rowsOf = nullptr;  // the frame whose input and notices this owner holds
  // The element's own text-input client (HandleTextInput; text fields set
  // their editor's); a reveal shows its caret.
  std::shared_ptr<ui::TextInputClient> textClient;

  // Back to the defaults, keeping the storage of the gradients, fragments,
  // tracks and clip settings.
  void clear();
};

struct alignas(64) node : nodeWalk, layoutStyle {
  // --- Read by the layout memo every frame, after the text, ellipsis and
  // style fold that close the layout style: the commit inputs of a plain
  // element and what makes an element more than plain (layout_cache.cpp),
  // gathered so that the comparison reads one run of cache lines besides
  // nodeWalk rather than the whole record. Each field's owner is named
  // where it is not the core. ---
  int nchild = 0;
  std::array<float, 4> radius{};
  uint16_t role = 0;  // accessibility role
  // From attach to ghostCopy, and from cursor to undimmed, one-byte fields
  // lie side by side: the layout memo reads each run as one word
  // (layout_cache.cpp). A field added inside a run joins what it reads.
  attachment attach = 0;    // requested anchor pair
  bool zOrder = false;      // children need z-ordered painting
  bool contentSet = false;  // a content transition was asked for (rare().content)
  bool poseSet = false;     // AnimatePose was called in this build (pose.cpp)
  bool lift = false;        // painted in the lifted layer, above content
  Orientation focusGroup = Orientation::kNone;  // arrow-key focus group
  bool maximizeButton = false;
  bool ghosts = false;  // exit ghosts were attached to this parent in this frame
  // A copy made for an exit ghost (exit.cpp): accessibility and selection
  // leave it out, flights recognise it.
  bool ghostCopy = false;
  bool shadowsSet = false;  // this pass's element wrote shadowBlock
  // --- Painting: rich text (rich_text.cpp); the memo reads both for every
  // text element ---
  std::vector<Span> spans;  // a rich-text element's runs; storage kept on reuse
  bool merged = false;      // inline children already merged into spans
  uint8_t cursor = 0;       // pointer shape + 1, 0 when not set
  uint8_t ringSet = 0;      // bit 0 offset given, bit 1 colour given
  bool tip = false;         // the element has a tooltip (tooltip.cpp)
  bool ignoreInput = false, accessHidden = false, accessDisabled = false;
  bool takesText = false;  // set with the caret by TextCaret
  bool inputMethodOff = false;
  bool hideScrollbars = false;
  uint8_t checked = 0;  // kChecked when checked
  bool opacitySet = false;
  bool undimmed = false;     // not dimmed when disabled
  bool extraSet = false;     // this pass's element wrote extraBlock
  bool measuredSet = false;  // this pass's element wrote measuredBlock
  bool listRow = false;      // a row element of a list (list_build.cpp, list_layout.cpp)
  // --- Painting: the box's shadows, read through shadows() and written
  // through moreShadows(). The list stays with the arena slot like
  // rareBlock: most elements have none, and a card with a shadow should not
  // pay for clearing a whole extra block each frame. ---
  deepPtr<std::vector<shadow>> shadowBlock;
  const std::vector<shadow>& shadows() const { return shadowsSet ? *shadowBlock : kNoShadows; }
  std::vector<shadow>& moreShadows();
  static const std::vector<shadow> kNoShadows;
  textBase ts;  // the rest of the text style is in the rare block (nodeRare::decor)
  // What the memo reads after nodeWalk, from the text to the end of the
  // text style: walks that compare records prefetch it.
  const char* memoBegin() const { return reinterpret_cast<const char*>(&text); }
  const char* memoEnd() const { return reinterpret_cast<const char*>(&ts) + sizeof ts; }
  // --- Layout: this frame's measurements (layout_values.h), read through
  // measuredOf and added to through measuredToWrite (layout.h). An element
  // the memo replays leaves them in its record (kLayMeasured); one laid out
  // afresh writes them to a block that stays with the arena slot, like
  // rareBlock, so that the record a frame resets and walks stays small.
  // measuredSet tells whether this pass's element wrote the block. ---
  deepPtr<measuredCache> measuredBlock;

  // --- Core: identity, tree and arena ---
  uint64_t epoch = 0;  // pass generation that built the node
  node* last = nullptr;
  int depth = 0;          // root 0, overlay root 1
  attachment placed = 0;  // the pair used after flipping, this pass
  bool originAttached = false;
  // --- Commit: the ink cannot be trusted for culling ---
  bool noCull = false;
  // --- Motion: shown again in the current repaint-only frame (pose.cpp) ---
  bool reposed = false;
  // The rarely set fields. The block stays with the arena slot from pass to
  // pass, so that a steady frame allocates none; rareSet tells whether this
  // pass's element wrote it.
  deepPtr<nodeRare> rareBlock;
  // The rarely set fields as this element set them, or their defaults.
  const nodeRare& rare() const { return rareSet ? *rareBlock : noRare(); }
  // The rarely set fields, to write.
  nodeRare& more();
  // The defaults of the rarely set fields. Read for nearly every element,
  // as most have no rare block: inline, as is noExtra.
  static const nodeRare& noRare() { return kNoRare; }
  static const nodeRare kNoRare;
  // What nodeExtra holds; like rareBlock the
  // block stays with the slot, and extraSet tells whether this pass's
  // element wrote it.
  deepPtr<nodeExtra> extraBlock;
  const nodeExtra& extra() const { return extraSet ? *extraBlock : noExtra(); }
  nodeExtra& moreExtra();
  // Writes one field of the extra block; the field's default, on an element
  // that wrote nothing else there, makes no block.
  template <class T>
  void setExtra(T nodeExtra::*field, std::type_identity_t<T> v) {
    if (extraSet || !(v == kNoExtra.*field)) moreExtra().*field = std::move(v);
  }
  static const nodeExtra& noExtra() { return kNoExtra; }
  static const nodeExtra kNoExtra;

  // --- Appearance ---
  Color bg;
  uint8_t fill = kFillSolid;
  // --- Painting: offscreen layers (effect_layer.cpp, opacity_group.cpp):
  // being painted into its own layer, whose op applies its alpha ---
  bool effecting = false;
  Color borderC;
  // --- Painting: the painted layer is kept between frames (layer_cache.cpp) ---
  bool cache = false;
  // --- Controls (controls.cpp): an overlay element closed in this pass ---
  bool dismissed = false;
  float opacity = 0;

  // --- Commit and focus scopes (commit.cpp, scope.cpp) ---
  scene::Affine world;         // local to window coordinates
  std::array<float, 4> ink{};  // painted extent: min x, min y, max x, max y

  // --- Lists (list_build.cpp, list_layout.cpp): a row's index (listRow) ---
  int rowIndex = -1;
  // The slot of st in the engine's slot table, as its lookup found it, so
  // that the next element's lookup follows the links from there without
  // reading this one's state.
  uint32_t slot = UINT32_MAX;

  // --- Grid setters (node_grid_setters.cpp); each returns this node ---
  // Grid on, flex row off; a centre alignment that Row put there is unset again.
  node* Grid();
  // n tracks of Fr(1), replacing the list (none for n <= 0).
  node* Columns(int n);
  node* Rows(int n);
  node* ColumnTracks(std::initializer_list<Track> tracks);
  node* RowTracks(std::initializer_list<Track> tracks);
  node* JustifyItems(Align a);
  node* JustifySelf(Align a);
  // 1-based start lines (n <= 0 stores 1).
  node* ColumnStart(int n);
  node* RowStart(int n);
  // 0 means 1; a negative span reaches the end of the declared tracks.
  node* ColumnSpan(int n);
  node* RowSpan(int n);

  // --- Layout setters (node_layout_setters.cpp); each returns this node ---
  node* Row();
  node* Column();
  node* Reverse();
  node* Wrap();
  node* WrapReverse();
  node* Gap(float v);
  node* GapX(float v);
  node* GapY(float v);
  node* Justify(Align a);
  node* AlignItems(Align a);
  node* AlignSelf(Align a);
  node* AlignContent(Align a);
  node* Center();
  node* Padding(std::initializer_list<float> values);
  node* PaddingX(float v);
  node* PaddingY(float v);
  node* Margin(std::initializer_list<float> values);
  node* MarginX(float v);
  node* MarginY(float v);
  node* Width(float v);
  node* Height(float v);
  node* Size(float width, float height);
  node* WidthPercent(float v);
  node* HeightPercent(float v);
  node* FillWidth();
  node* FillHeight();
  node* Fill();
  node* MinWidth(float v);
  node* MinHeight(float v);
  node* MaxWidth(float v);
  node* MaxHeight(float v);
  node* MinWidthPercent(float v);
  node* MinHeightPercent(float v);
  node* MaxWidthPercent(float v);
  node* MaxHeightPercent(float v);
  node* Grow(float g);
  node* Shrink(float s);
  node* Basis(float v);
  node* BasisPercent(float v);
  node* AspectRatio(float r);
  node* Absolute();
  node* Top(float v);
  node* Bottom(float v);
  node* TopPercent(float v);
  node* BottomPercent(float v);
  node* Right(float v);
  node* Left(float v);
  node* RightPercent(float v);
  node* LeftPercent(float v);
  node* Attach(Anchor first, Anchor second);
  // Nothing when target is null.
  node* AttachTo(node* target, Anchor first, Anchor second);
  // The pair in use: this pass's placement, else the state's last one when it
  // was asked for the same pair, else the requested pair; (0, 0) for none.
  std::pair<Anchor, Anchor> AttachedAnchors() const;
  node* AttachedOrigin();
  node* Clip();
  node* ClipX();
  node* ClipY();
  node* ScrollbarInsets(std::initializer_list<float> values);
  node* Scrollbars(bool shown);
  node* KeepScrollbars(bool keep);

  // --- Text setters (node_text_setters.cpp) ---
  node* Font(std::string_view family);
  node* FontSize(float v);
  node* FontWeight(int weight);
  node* Bold();
  node* Italic();
  node* TextColor(Color color);
  node* SelectionColor(Color color);
  node* CaretColor(Color color);
  node* DecorationColor(Color color);
  node* TextBackground(Color color);
  node* LineHeight(float v);
  node* FixedLineHeight(float v);
  node* TextAlign(Align a);
  node* Underline();
  node* WavyUnderline();
  node* DottedUnderline();
  node* Strikethrough();
  node* DecorationThickness(float v);
  node* UnderlineOffset(float v);
  node* LetterSpacing(float v);
  node* FontFeatures(std::initializer_list<std::string_view> features);
  // An empty tag lets the element inherit its language again.
  node* Lang(std::string_view tag);
  node* TextStroke(float width, Color color);
  node* TextShadow(float x, float y, float blur, Color color);
  node* TabSize(float v);
  node* MaxLines(int n);
  node* SingleLine();
  node* NoWrap();
  node* Balance();
  node* Pretty();
  node* PreserveSpaces();
  node* Ellipsis(std::string_view text);

  // --- Appearance and interaction setters (node_appearance_setters.cpp) ---
  // A gradient fill falls back to the colour; stripes and a material stay.
  node* Background(Color color);
  // A two-colour linear gradient at angle degrees.
  node* Gradient(Color from, Color to, float angle);
  node* LinearGradient(const ui::LinearGradient& g);
  node* ConicGradient(const ui::ConicGradient& g);
  node* RadialGradient(const ui::RadialGradient& g);
  node* BorderLinearGradient(const ui::LinearGradient& g);
  node* BorderConicGradient(const ui::ConicGradient& g);
  node* Stripes(Color color, float width, float gap, float angle);
  node* Blur(float v);
  // Paints the element through its layer and lets the effect draw it
  // (effect_layer.h); null removes it. Borrowed: it must outlive the frames
  // that paint the element.
  node* Effect(ui::Effect* e);
  node* Border(float width, Color color);
  node* BorderWidth(std::initializer_list<float> values);
  node* BorderColor(Color color);
  node* BorderStyle(ui::BorderStyle style);
  // Recorded only for a positive width and a colour that is not transparent.
  node* Dividers(float width, Color color);
  // One value for all corners or four as given; other counts change nothing.
  node* Radius(std::initializer_list<float> values);
  node* Shadow(float x, float y, float blur, float spread, Color color);
  node* InsetShadow(float x, float y, float blur, float spread, Color color);
  node* NoShadow();
  // The material paints the background (a builder first makes the one for
  // this element); the border is drawn over it.
  node* Material(std::shared_ptr<ui::Material> m);
  // Clamped to 0..1 (NaN gives 0); a subtree below 1 is faded as one
  // picture (opacity_group.h).
  node* Opacity(float v);
  // Paints the element through a layer that is re-rendered only when its
  // display list changes (layer_cache.h).
  node* Cache();
  node* Cursor(uint8_t shape);
  node* Invisible();
  node* Debug();
  node* Hidden(bool hide);
  node* Focusable();
  node* TabStop(bool stop);
  node* KeepFocus();
  node* FocusRing(bool shown);
  node* FocusRingOffset(float v);
  node* FocusRingColor(Color color);
  node* Disabled(bool disabled);
  node* DimDisabled(bool dim);
  // True when this node or an ancestor is disabled.
  bool IsDisabled() const;
  node* IgnoreInput(bool ignore);
  node* AccessHidden(bool hidden);
  node* AccessDisabled(bool disabled);
  node* Label(std::string_view text);
  node* DragWindow();
  node* PassThrough();
  node* MaximizeButton();
  // Shows the web view in the content box; drawing there is punched through.
  node* WebView(std::shared_ptr<ui::WebView> v);
  node* HitTest(std::function<bool(float, float, scene::Rect)> fn);
  node* Draw(drawFn fn);
  node* DrawOver(drawFn fn);
  node* DrawObjects(drawObjectFn fn);

  // --- Transform setters (transform.cpp); each appends after the ones set ---
  // Replaces the transform and drops any percent translation.
  node* Transform(const ui::Transform& t);
  // Animates changes of the text, picture or icon shown.
  node* ContentTransition(const ui::ContentTransition& ct);
  node* Translate(float dx, float dy);
  // Percent of the element's own laid-out width and height; accumulates.
  node* TranslatePercent(float px, float py);
  node* Scale(float sx, float sy);
  // Fractions of the box (0 left/top, 1 right/bottom); (0.5, 0.5) unset.
  node* TransformOrigin(float fx, float fy);
  node* Skew(float ax, float ay);
  // An icon turns its drawing; any other element appends the rotation to
  // its transform. A non-finite angle stops the program.
  node* Rotate(float degrees);
  node* RotateX(float degrees);

  // --- Clips and masks (mask.cpp, masklayers.cpp); each returns this node ---
  // Clips the element and its subtree to its box inset by the four sides
  // (points, or percent of the height for top and bottom and of the width
  // for right and left) with the corner radius (negative counts as 0).
  node* ClipInset(float top, float right, float bottom, float left, float radius);
  node* ClipInsetPercent(float top, float right, float bottom, float left, float radius);
  // Fades the element by the gradient's alpha over its box, replacing any
  // mask set before.
  node* MaskLinearGradient(const ui::LinearGradient& g);
  node* MaskRadialGradient(const ui::RadialGradient& g);
  node* MaskConicGradient(const ui::ConicGradient& g);
  // Masks the element by the layers, each combined with those after it; a
  // single gradient layer over the border box is a plain gradient mask. An
  // empty list removes the mask (an inset clip stays).
  node* Masks(std::initializer_list<ui::Mask> masks);
  node* RotateY(float degrees);
  node* Perspective(float distance);
  node* BackfaceHidden();

  // --- Queries (node_queries.cpp) ---
  uint64_t ID() const { return id; }
  // The committed box in window space, through the committed transforms;
  // all zero before the element's state was first committed, and when the
  // node, its engine or state is missing or the engine is closed.
  Rect Bounds() const;
  // The committed laid-out box, before transforms; zero in the same cases.
  Rect LayoutBounds() const;
  // A point of the element's own space (0, 0 at its top-left) in window
  // points, through its committed world transform; (0, 0) in the same cases.
  Point LocalToWindow(float x, float y) const;
  // The inverse: nothing when the world transform cannot be inverted or the
  // element has not been committed.
  std::optional<Point> WindowToLocal(float x, float y) const;
  // Whether the element has a committed state in a live engine.
  bool committed() const;

  // --- Focus scopes (scope.cpp) ---
  // Keeps Tab focus inside this element while it is visible.
  node* Modal();
  // Registers the chord for the next frame's keys and reports whether it was
  // delivered to this pass (once per delivery).
  bool OverlayShortcut(platform::Modifiers mods, platform::Key key);
  // Whether the latest pointer press since the previous pass landed outside
  // (or inside) this element and whatever is attached to it; false in the
  // frame the element first appeared.
  bool PressedOutside();
  bool PressedInside();
};

// An odd number of cache lines: the same field of consecutive records then
// falls into every set of a cache rather than a few, so that a walk reading
// one field of every record keeps the cache's whole capacity.
static_assert(sizeof(node) / 64 % 2 == 1, "a record must span an odd number of cache lines");

// Resets n to a fresh record, keeping the storage of its reusable lists.
void resetNode(node& n);

}  // namespace orvo::ui
