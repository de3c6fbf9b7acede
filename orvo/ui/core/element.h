#pragma once

// Element is the short-lived handle a view function gets for each element it
// builds: {owner, slot, generation}. It is valid only during the build pass
// that made it; every pass stamps a new generation, so a kept Element turns
// stale and every operation on it does nothing (setters return the zero
// Element, queries answer zero). A Handle is what a program keeps across
// passes instead.
//
// Context is the window as a view function sees it: one per window, made
// with the engine. After the window closes every copy reports invalid.
//
// Most of both classes is generated from the operation table
// tools/uiapi/operations.txt: the chainable setters and per-frame queries of
// Element and the accessors of Context (api_gen_element.inc,
// api_gen_context.inc); the element constructors are in api_gen.h.
//
// Thread contract: main (UI) thread only, except Context::Valid and
// Context::Invalidate, which any thread may call.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/function_ref.h"
#include "orvo/transfer/drag.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/input/focus_bind.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/ui/textbuf/selected_text.h"

namespace orvo::platform {
enum Key : uint16_t;
enum Modifiers : uint8_t;
enum Cursor : uint8_t;
struct AccessNode;
}  // namespace orvo::platform

namespace orvo::scene {
struct Rect;
struct Vec2;
}  // namespace orvo::scene

namespace orvo::i18n {
struct Region;
}

namespace orvo::ui {

class context;
class engine;
class host;
struct elementOwner;
class Menu;
class Router;  // router.h
struct Toast;  // toast.h
struct node;

class Services;
class Handle;
struct Animation;
struct Keyframe;
struct KeyframeOptions;
struct SpringOptions;
struct Pose;
struct ElementTransition;
struct ContentTransition;
struct DraggableOptions;
struct Motion;
class Timeline;
struct TimelineOptions;
// Eased progress of a progress from 0 to 1 (motion.h).
using Easing = float (*)(float);
class Painter;
class TextInputClient;
class TextKey;
class TextLines;
struct TextRange;
struct Color;
struct InputEvent;
struct ConicGradient;
struct LinearGradient;
struct ListRow;
struct ListState;
struct TableLayout;  // list_state.h
struct toolbarItem;  // layout_extras.h
class Selector;
struct Preferences;
struct RadialGradient;
struct ScrollIntoViewOptions;
struct ScrollState;
class Effect;
class SVG;
struct Span;
struct Mask;
struct Theme;
struct TitleBar;
struct Track;
struct Transform;
enum class BorderStyle : uint8_t;
enum class Direction : uint8_t;
enum class Orientation : uint8_t;
using Align = uint8_t;
using Anchor = uint8_t;
using Point = scene::Vec2;
using Rect = scene::Rect;

class Element {
 public:
  Element() = default;
  // The handle of n in the current pass of its engine; zero for null.
  static Element of(const node* n);

  // The element's node, or null when the handle is stale or zero.
  ui::node* node() const;
  bool Valid() const { return node() != nullptr; }
  // Builds fn's elements as this element's children; fn is called before
  // this returns and not kept.
  Element Children(base::FunctionRef<void()> fn) const;
  // Gives the element an identity key after construction; stops the program
  // on a widget, whose state already exists under its old id.
  Element Key(const ui::Key& key) const;

  // Binds handle h to this element for this build (handle.h); Ref is the
  // same. Stops the program when h is already bound to another element of
  // this pass.
  Element Bind(Handle& h) const;
  Element Ref(Handle& h) const;

  // Binds the element's focus to *field holding value (focus_bind.h): the
  // element is focused while the variable holds its value, and focusing it
  // writes the value. Stops the program for a null field, a field bound
  // with another value type, or a value that another element bound in this
  // pass.
  template <focusValue T>
  Element FocusBind(T* field, const std::type_identity_t<T>& value) const {
    ui::node* n = node();
    focusField* f = focusFieldFor(n, field, &focusTag<T>, &makeFocusField<T>);
    if (f == nullptr) return Element();
    static_cast<focusFieldOf<T>*>(f)->add(*n, value);
    return *this;
  }

  // The generated setters and queries (api_gen.cpp): on a stale or zero
  // element a setter changes nothing and returns the zero Element, a query
  // answers its zero value.
#include "orvo/ui/api_gen_element.inc"

  // A text-input client is held shared by the element and the platform: a
  // client handed over by value has no owner to share, and does not build.
  template <class T, class = std::enable_if_t<
                         !std::is_convertible_v<T, std::shared_ptr<ui::TextInputClient>>>>
  Element HandleTextInput(T&&) const {
    static_assert(sizeof(T) == 0, "ui: HandleTextInput requires a pointer client");
    return *this;
  }

  bool operator==(const Element& o) const {
    return owner_ == o.owner_ && slot_ == o.slot_ && gen_ == o.gen_;
  }

  uint32_t slot() const { return slot_; }
  uint32_t gen() const { return gen_; }

 private:
  elementOwner* owner_ = nullptr;  // lives as long as the process
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// The weak road from a Context (and the window's services) to its engine;
// cleared when the engine closes. mu guards rt and windowHost alone.
struct engineLink {
  std::mutex mu;
  engine* rt = nullptr;
  host* windowHost = nullptr;
};

class Context {
 public:
  Context() = default;
  explicit Context(std::shared_ptr<engineLink> link) : link_(std::move(link)) {}

  // True while the window is open and a frame runs.
  bool Valid() const;
  // Asks for a new frame of the window; any thread; nothing once the
  // window's engine is gone.
  void Invalidate() const;
  // The window's services, for use outside the view function (services.h).
  ui::Services Services() const;
  // The next element built in this pass takes key; nothing outside a frame.
  Context& Key(const ui::Key& key);

  // The element that handle h is bound to in this pass of this window; the
  // zero Element before its Bind call in this pass (handle.h).
  Element Resolve(Handle& h) const;
  bool Focused(const Handle& h) const;
  bool FocusWithin(const Handle& h) const;

  // The generated accessors (api_gen.cpp): on a context that is not usable
  // they do nothing and answer their zero value.
#include "orvo/ui/api_gen_context.inc"

  // The engine while the window is open (not closed); UI thread.
  engine* alive() const;
  // The engine while the window is open and inside a frame; UI thread.
  engine* usable() const;
  // Whether both contexts are of one window.
  bool sameWindow(const Context& o) const { return link_ != nullptr && link_ == o.link_; }

 private:
  std::shared_ptr<engineLink> link_;
};

// The window's Context for a build context; the zero Context without an
// engine.
Context makeContext(const context* c);

}  // namespace orvo::ui
