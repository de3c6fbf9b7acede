#pragma once

// SVG is the toolkit's handle on a parsed SVG document: the shape behind an
// icon (drawn as a tinted mask) and the picture behind an SVG image. A handle
// is shared and never changes after parsing; every document parsed in the
// process gets its own id, which the icon and picture caches key on.
//
//   static const ui::SVG check = ui::MustParseSVG(kCheckMarkBytes);
//   auto [w, h] = check.Size();
//
// Thread contract: parsing may run on any thread (ids come from an atomic
// counter); a handle may be copied and read from any thread.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "orvo/internal/svg/doc.h"

namespace orvo::ui {

class SVG {
 public:
  // No document: draws nothing and has no size.
  SVG() = default;

  explicit operator bool() const { return rep_ != nullptr; }
  // The document's intrinsic size; (0, 0) for one whose width or height no
  // float holds.
  std::pair<float, float> Size() const;
  // The intrinsic size an image element lays out with: (0, 0) for no
  // document.
  std::pair<float, float> imageSize() const { return Size(); }

  // Both need a document.
  uint64_t id() const { return rep_->id; }
  const svg::Doc& doc() const { return rep_->doc; }

 private:
  friend base::Result<SVG> ParseSVG(std::string_view bytes);
  struct rep {
    svg::Doc doc;
    uint64_t id;
    float w;
    float h;
  };
  explicit SVG(std::shared_ptr<const rep> r) : rep_(std::move(r)) {}

  std::shared_ptr<const rep> rep_;
};

// Parses a document; the parser's error ("svg: ...") is returned unchanged.
[[nodiscard]] base::Result<SVG> ParseSVG(std::string_view bytes);
// As ParseSVG for documents built into the program: a parse error stops the
// program with "ui: " and the parser's error.
SVG MustParseSVG(std::string_view bytes);

}  // namespace orvo::ui
