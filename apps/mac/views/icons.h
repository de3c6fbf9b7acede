#pragma once

// The application's built-in line icons: SVG documents on a 24 x 24 view
// box, stroked in the element's text colour, parsed once at first use and
// shared by every page. An icon element takes its size from its font size.
//
//   ui::Icon(ctx, &icons().check).FontSize(14).TextColor(p.online);
//
// Thread contract: icons() is safe on any thread; the documents never change
// once parsed.

#include <array>
#include <cstddef>
#include <string_view>

#include "orvo/ui/pictures/svg_image.h"

namespace kuvo::mac {

struct builtinIcons {
  orvo::ui::SVG panel;         // side panel: a rectangle with a divider near its right side
  orvo::ui::SVG paperclip;     // attachments
  orvo::ui::SVG flag;          // highlight rows
  orvo::ui::SVG gear;          // settings
  orvo::ui::SVG speech;        // the full record
  orvo::ui::SVG arrowLeft;     // back
  orvo::ui::SVG check;         // done marks
  orvo::ui::SVG stop;          // stopped marks
  orvo::ui::SVG plus;          // the new-task row
  orvo::ui::SVG inbox;         // the "needs you" group
  orvo::ui::SVG list;          // bulleted list
  orvo::ui::SVG terminal;      // command blocks: a prompt chevron and an underline
  orvo::ui::SVG question;      // question rows
  orvo::ui::SVG github;        // the GitHub picks row
  orvo::ui::SVG book;          // reports
  orvo::ui::SVG pin;           // pinned items
  orvo::ui::SVG bookmark;      // navigation column
  orvo::ui::SVG hand;          // waiting marks
  orvo::ui::SVG claude;        // the mark of the agent "claude": an eight-spoke burst
  orvo::ui::SVG codex;         // the mark of the agent "codex": code brackets with a slash
  orvo::ui::SVG lock;          // task lock chips
  orvo::ui::SVG folder;        // folders
  orvo::ui::SVG stillSpinner;  // the busy mark while the application is in the background
  orvo::ui::SVG key;           // the API-key card
  orvo::ui::SVG pages;         // skills: an open book with two pages
  orvo::ui::SVG clock;         // task tiles
  orvo::ui::SVG close;         // the remove badge: a cross
};

inline constexpr size_t kBuiltinIconCount = 27;

// The parsed icons. A document that does not parse stops the program with
// the toolkit's message.
const builtinIcons& icons();

// The icons' SVG texts, in the order of builtinIcons' fields, with their
// names.
struct iconSource {
  std::string_view name;
  std::string_view svg;
};
const std::array<iconSource, kBuiltinIconCount>& iconSources();

}  // namespace kuvo::mac
