// What tests may ask of the stand-in's fonts and run delegates.

#include "standin/coretext/cf_values.h"
#include "standin/coretext/core_text.h"
#include "standin/coretext/face.h"
#include "standin/coretext/names.h"
#include "standin/darwin/foundation.h"

namespace standin::coretext {
namespace {

// The reference is borrowed: nothing is retained, so the result is good only while the caller
// holds the font.
const FontObject& inspectedFont(const void* font) {
  return darwin::ObjectAs<FontObject>(reinterpret_cast<Id>(font));
}

}  // namespace

std::string FontFamilyOf(const void* font) { return inspectedFont(font).face->family; }

std::string FontFileOf(const void* font) { return inspectedFont(font).face->path; }

std::vector<std::string> FontCascadeOf(const void* font) {
  std::vector<std::string> out;
  for (Id d : inspectedFont(font).cascade) {
    // A descriptor with a face answers with that face's family. One without answers with the
    // family name it was made with, or an empty string when it has none.
    const auto& desc = darwin::ObjectAs<DescriptorObject>(d);
    out.push_back(desc.face ? desc.face->family
                            : StringText(DictionaryValue(desc.attributes, names::kFamilyName)));
  }
  return out;
}

DelegateMetrics RunDelegateMetricsOf(const void* delegate) {
  const auto& d = darwin::ObjectAs<RunDelegateObject>(reinterpret_cast<Id>(delegate));
  DelegateMetrics m;
  // A null callback leaves its metric at the default.
  if (d.callbacks.ascent) m.ascent = d.callbacks.ascent(d.ref);
  if (d.callbacks.descent) m.descent = d.callbacks.descent(d.ref);
  if (d.callbacks.width) m.width = d.callbacks.width(d.ref);
  return m;
}

// The count only grows, and a line cut from the whole text's shaping adds nothing to it.
size_t UnitsShapedBy(const void* typesetter) {
  return darwin::ObjectAs<TypesetterObject>(reinterpret_cast<Id>(typesetter)).unitsShaped;
}

}  // namespace standin::coretext
