#pragma once

// Shared-element flights. An element registered with a Match key that a
// different element carried in the frame just before does not simply show
// at its laid-out box: it travels there from the old element's box. With
// Fly on both sides the flight is lifted above its layer, its look (corner
// radii, opacity, text colour, own transform) and the transform of its
// surroundings go from the old element's to its own, and a copy of the old
// element travels along and fades out; two morphing texts morph glyph by
// glyph instead. Without Fly only the box animates, in place.
//
//   Element::of(card).Transition({.Match = Key(cardID), .Fly = true});
//
// The engine makes its manager on the first transition that carries a key
// or asks for ScaleContent, and calls it three times a frame: claim after
// the layout transitions' decisions (copies of old elements are made
// before the exits are), move after placement (flights start, step, end
// and put their elements in place), and paint (lifted elements are drawn
// above their layer).
//
// Thread contract: main (UI) thread only, inside the engine's frame.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "orvo/internal/scene/transform.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/motion/look_mix.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

class Painter;
class engine;
struct ghostCopy;
struct node;
struct transition;
struct transitionUse;

// What the engine calls of its shared-element manager.
class matcher {
 public:
  virtual ~matcher() = default;
  virtual void claim() = 0;
  virtual void move() = 0;
  // Paints the lifted elements of layer (none: those outside the overlay).
  virtual void paint(Painter& p, node* layer) = 0;
  // Makes n, laid out at its own size, appear w wide and h high with its
  // top-left corner in place.
  virtual void scale(node& n, float w, float h) = 0;
};

// A window box: x, y, w, h.
struct matchBox {
  float x = 0, y = 0, w = 0, h = 0;
};

// What is known about one match key.
struct matchRec {
  Key key;
  uint64_t frame = 0;  // in which an element last recorded itself
  uint64_t id = 0;     // that element's
  matchBox box;        // its box; during a flight the animated one
  struct node* node = nullptr;
  bool kept = false;  // that frame's nodes stay readable one frame more
  bool lookSet = false;
  matchLook look;
  scene::Affine world;
  std::unique_ptr<ghostCopy> gone;  // the old element's copy made by claim
  float goneAlpha = 1;
  std::array<Color, 2> goneColors{};
  struct node* taker = nullptr;
  uint64_t takenAt = 0;

  matchRec();
  ~matchRec();
  // Back to the empty record, for the spare list.
  void clear();
};

// The travelling element's colour fade, as of its last step: the element's
// record goes when the element stops registering, and a flight on its copy
// carries the fade on.
struct flightColors {
  std::array<Color, 2> target{}, from{};
  channel k;
  bool moving = false, set = false;
};

// One running flight, under the id of its travelling element. What it
// needs of the element's transition record is copied at every step, since
// the record ends with the element while the flight may go on on a copy.
struct flight {
  bool stepped = false;  // stepped at least once with the element's record
  Animation anim;        // the record's animation
  bool scaled = false;   // the record's ScaleContent
  flightColors colors;
  std::array<channel, 4> box;
  bool fly = false;
  bool morph = false;
  channel look;
  matchLook lookFrom, lookTo;
  scene::Affine worldFrom;
  std::unique_ptr<ghostCopy> src;
  uint64_t srcID = 0;
  float srcAlpha = 1;
  Transform srcTurn;
  node* copy = nullptr;
  uint64_t copyIn = 0;
  const ghostCopy* copyOwner = nullptr;  // the ghost holding copy
  float shiftX = 0, shiftY = 0;

  flight();
  ~flight();
};

// An element painted above its layer in this frame; layer is the child of
// the overlay root that holds it, or none outside the overlay.
struct flier {
  node* e = nullptr;
  node* layer = nullptr;
};

// The engine's shared-element manager.
class matches final : public matcher {
 public:
  explicit matches(engine& rt);
  ~matches() override;

  void claim() override;
  void move() override;
  void paint(Painter& p, node* layer) override;
  void scale(node& n, float w, float h) override;

  engine& rt;
  std::unordered_map<Key, matchRec*, keyHash> matched;
  std::unordered_map<uint64_t, std::unique_ptr<flight>> flights;
  std::vector<flier> lifted;
  std::vector<uint64_t> gone;
  std::vector<matchBox> to;
  std::unordered_map<uint64_t, node*> byID;
  uint64_t byIDFrame = 0;
  std::vector<matchRec*> spare;
  bool fresh = false;
  int noted = 0;

 private:
  std::vector<std::unique_ptr<matchRec>> pool_;  // every record ever made
  float pixelScale_ = 1;                         // of the window, in this frame's move

  matchRec& record(transition& r, const Key& key);
  node* builtWith(const std::vector<transitionUse>& uses, uint64_t id);
  const std::vector<transitionUse>& moveAll(bool motion);
  void note(matchRec& rec, node& n, const matchBox& box);
  void start(transition& r, matchRec& rec, base::TimePoint now, const transitionUse& use);
  void morphFrom(transition& r, node& n, matchRec& rec, base::TimePoint now, Color colour);
  void step(transition& r, matchRec& rec, const std::vector<transitionUse>& uses,
            base::TimePoint now, const matchBox& target, const transitionUse& use);
  struct advanced {
    bool moving = false;
    float x = 0, y = 0, w = 0, h = 0;
  };
  advanced advance(flight& f, base::TimePoint now, const matchBox& target);
  std::pair<Transform, matchLook> fly(flight& f, node& n, const std::vector<transitionUse>& uses,
                                      const matchBox& at, const matchBox& target, float k);
  bool flyOn(flight& f, uint64_t id, const std::vector<transitionUse>& uses, base::TimePoint now);
  void show(node& n, bool scaled, const matchBox& at);
  std::pair<float, float> pin(node& n, float tx, float ty);
};

// Marks invisible the copies of the elements with the given ids inside e.
void hideCopies(node& e, const std::vector<uint64_t>& ids);
// The first element with that id below e, depth first; none when absent.
node* copyIn(node& e, uint64_t id);
// Paints the lifted elements of layer through the engine's manager, when
// it has one.
void paintLifted(Painter& p, node* layer);
// The engine's manager, made on first need (Transition with a Match key or
// ScaleContent).
matcher& matcherOf(engine& rt);

}  // namespace orvo::ui
