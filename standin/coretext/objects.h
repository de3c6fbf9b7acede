#pragma once

// The stand-in's Core Foundation, Core Graphics and Core Text objects: C++
// classes behind the opaque references the C entry points hand out. Private
// to this package; the entry points are in the abi namespace of each file.
//
// Thread contract: objects are immutable once made, except attributed
// strings being built, bitmap contexts and paths, which belong to one thread
// at a time (as on macOS).

#include <hb.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "standin/darwin/object.h"
#include "standin/darwin/types.h"

namespace standin::coretext {

using darwin::Boolean;
using darwin::CFIndex;
using darwin::CGPoint;
using darwin::CGRect;
using darwin::CGSize;
using darwin::Id;
using darwin::Object;
using darwin::Word;

struct CFRange {
  CFIndex location = 0;
  CFIndex length = 0;
};

struct CGAffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const CGAffineTransform&) const = default;
};

class Face;

// A font: a face at a size, with a matrix, OpenType feature settings and a
// cascade of fallback descriptors.
class FontObject : public Object {
 public:
  ~FontObject();
  std::shared_ptr<Face> face;
  double size = 12;
  CGAffineTransform matrix;
  std::vector<hb_feature_t> features;
  std::vector<std::pair<std::string, int64_t>> featureSettings;  // as given
  std::vector<Id> cascade;                                       // descriptors, retained
  // Fonts made to cover characters this font lacks, by face, retained.
  std::mutex fallbackMu;  // guards fallbacks
  std::map<const Face*, Id> fallbacks;
  hb_font_t* hb = nullptr;  // at the face's units per em

  double Scale() const;  // points per font unit
};

// A font descriptor: the attributes it was made from, plus the face when it
// stands for one font (a match, or a face read from data).
class DescriptorObject : public Object {
 public:
  ~DescriptorObject();
  Id attributes = 0;  // a dictionary, retained; may be nil for a matched face
  std::shared_ptr<Face> face;
};

// An attributed string: UTF-16 units and runs of attributes.
class AttributedStringObject : public Object {
 public:
  ~AttributedStringObject();
  struct Run {
    CFIndex start = 0;
    CFIndex length = 0;
    std::vector<std::pair<std::string, Id>> attrs;  // values retained
  };
  std::u16string units;
  std::vector<Run> runs;
  // Runs looked at to find or set attributes, over the string's life: what
  // styling a paragraph costs. Atomic: reading attributes is const, and a
  // string may be read on several threads at once.
  mutable std::atomic<uint64_t> looked = 0;

  // The runs cover the units in order, without gaps. The index of the run
  // holding a unit, or runs.size() for a unit outside the string.
  size_t RunAt(CFIndex at) const;
  // The value of an attribute at a unit, or nil.
  Id AttributeAt(CFIndex at, std::string_view name) const;
  void Set(CFRange range, std::string_view name, Id value);
  void CopyFrom(const AttributedStringObject& other);
};

class ParagraphStyleObject : public Object {
 public:
  uint8_t direction = 0;  // 0 left-to-right, 1 right-to-left
  double tabInterval = 0;
};

struct RunDelegateCallbacks {
  CFIndex version = 0;
  void (*dealloc)(void* ref) = nullptr;
  double (*ascent)(void* ref) = nullptr;
  double (*descent)(void* ref) = nullptr;
  double (*width)(void* ref) = nullptr;
};

class RunDelegateObject : public Object {
 public:
  ~RunDelegateObject();
  RunDelegateCallbacks callbacks;
  void* ref = nullptr;
};

class RunObject : public Object {
 public:
  ~RunObject();
  CFRange range;
  uint32_t status = 0;  // bit 0: right-to-left
  // Per glyph, as Core Text keeps them, so that CTRunGet*Ptr hand them out
  // in place.
  std::vector<uint16_t> glyphs;
  std::vector<CGPoint> positions;
  std::vector<CGSize> advances;
  std::vector<CFIndex> indices;
  Id attributes = 0;  // a dictionary, owned

  size_t GlyphCount() const { return glyphs.size(); }
};

class LineObject : public Object {
 public:
  ~LineObject();
  CFRange range;
  Id runs = 0;  // an array of RunObject, owned
};

// HarfBuzz's glyphs for one stretch of a typesetter's text: one attribute
// run, one font, one script, one direction (a run delegate's stretch has none).
struct ShapedPiece {
  CFIndex start = 0;
  CFIndex end = 0;
  Id font = 0;
  int script = 0;
  size_t attrs = 0;  // index of the attribute run
  Id delegate = 0;
  bool rtl = false;
  Id attributes = 0;  // the attributes of runs cut from it, owned
  // Into the buffer HarfBuzz shaped them in: buffer's when it is set, else
  // the shaping thread's until its next shaping.
  std::span<const hb_glyph_info_t> info;
  std::span<const hb_glyph_position_t> positions;
  std::shared_ptr<hb_buffer_t> buffer;
};

class TypesetterObject : public Object {
 public:
  ~TypesetterObject();
  Id text = 0;  // AttributedStringObject, owned (a copy)

  std::mutex mu;  // guards what follows
  // Line-break opportunities, on the first suggestion: entry i says a line
  // may end before unit i.
  std::vector<bool> breaks;
  std::vector<bool> graphemes;  // entry i: a cluster starts at unit i; on first need
  // The whole text shaped once on one line, in visual order, on first need:
  // lines are cut from it where HarfBuzz says a cut shapes the same.
  bool shaped = false;
  bool leftToRight = false;  // the whole text is at level 0 of a left-to-right paragraph
  std::vector<ShapedPiece> pieces;
  // Advance of each unit's glyphs when the whole text is set on one line,
  // measured on the first suggestion.
  std::vector<double> advances;
  std::atomic<size_t> unitsShaped = 0;  // units handed to HarfBuzz for this typesetter
};

class ColorSpaceObject : public Object {
 public:
  std::string name;
};

class ContextObject : public Object {
 public:
  uint8_t* data = nullptr;
  size_t width = 0;
  size_t height = 0;
  size_t bytesPerRow = 0;
  bool rgba = false;
  double scaleX = 1;
  double scaleY = 1;
  double fill[4] = {0, 0, 0, 1};
  bool antialias = true;
};

struct PathElement {
  int32_t type = 0;  // 0 move, 1 line, 2 quadratic, 3 cubic, 4 close
  CGPoint points[3];
};

class PathObject : public Object {
 public:
  std::vector<PathElement> elements;
};

// The class records of the objects above, defined on first use.
darwin::ClassRec& ClassOf(std::string_view name);
// Defines the classes; part of Install.
void DefineClasses();

// Helpers shared by the entry points.
std::u16string ToUTF16(std::string_view utf8);
std::string ToUTF8(std::u16string_view units);
// A new CFString (+1) of UTF-8 text.
Id NewCFString(std::string_view utf8);
// The text of a string, or empty for nil or another object.
std::string StringText(Id s);
// A dictionary's value for a string key, or nil.
Id DictionaryValue(Id dict, std::string_view key);

}  // namespace standin::coretext
