#pragma once

// The small styled widgets every page draws with, so that buttons, fields,
// tags and dots look alike everywhere. Each takes the window's Context and
// returns the toolkit element it built, for further setters:
//
//   if (outlineButton(ctx, locales::CommonCancel()).Clicked()) close();
//   fieldInput(ctx, &name, locales::NamePlaceholder()).Width(240);
//
// Colours come from the palette of the frame (colors). The spinner, which
// depends on whether the application is in front, is App::spinner.
//
// Thread contract: UI thread, inside a build pass.

#include <string>
#include <string_view>

#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"

namespace orvo::ui {
class SVG;
}

namespace kuvo::mac {

// The standard secondary button: transparent, a hairline border, ink text.
orvo::ui::Element outlineButton(const orvo::ui::Context& ctx, std::string_view label);
// The standard primary button, in the toolkit's accent style.
orvo::ui::Element primaryButton(const orvo::ui::Context& ctx, std::string_view label);
// A low-emphasis text button in the secondary ink.
orvo::ui::Element quietButton(const orvo::ui::Context& ctx, std::string_view label);
// The outline and quiet buttons for an action that removes or signs out, in
// the danger colour. The label is a text of its own inside the button, so a
// colour set on the returned element would not reach it.
orvo::ui::Element dangerOutlineButton(const orvo::ui::Context& ctx, std::string_view label);
orvo::ui::Element dangerTextButton(const orvo::ui::Context& ctx, std::string_view label);
// A link-like text button in the accent colour.
orvo::ui::Element accentTextButton(const orvo::ui::Context& ctx, std::string_view label);
// "↻ Retry", outlined in the accent colour, beside a failed load.
orvo::ui::Element retryButton(const orvo::ui::Context& ctx);
// A borderless button showing icon at 16 points; label names it for
// assistive technology and is its tooltip.
orvo::ui::Element iconButton(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon,
                             std::string_view label);
// The round "remove" badge over a thumbnail's top-right corner, 8 points
// beyond it; a card-coloured cross on ink, so it inverts with the palette.
orvo::ui::Element removeBadge(const orvo::ui::Context& ctx);
// A single-line field bound to *value, which must outlive the element.
orvo::ui::Element fieldInput(const orvo::ui::Context& ctx, std::string* value,
                             std::string_view placeholder);
// A multi-line field bound to *value, showing minLines to maxLines lines.
orvo::ui::Element fieldArea(const orvo::ui::Context& ctx, std::string* value,
                            std::string_view placeholder, int minLines, int maxLines);
// Commands, paths and identifiers: monospace text in the secondary ink.
orvo::ui::Element monoText(const orvo::ui::Context& ctx, std::string_view text, float size);
// A small label on the secondary surface.
orvo::ui::Element tag(const orvo::ui::Context& ctx, std::string_view text);
// A note line of the settings pages, in the secondary ink.
orvo::ui::Element teamText(const orvo::ui::Context& ctx, std::string_view text);
// A round status dot.
orvo::ui::Element dot(const orvo::ui::Context& ctx, float diameter, Color colour);
// Replaces the element's outer focus ring by one drawn 4 points inside its
// edges with the given corner radius, shown only for keyboard focus; for
// elements whose edges touch a clipping parent. Returns the element.
orvo::ui::Element insetRing(orvo::ui::Element e, float radius);
// Binds the handle to the element unless an element built before it in this
// pass holds it. For the row or control of a record, which the engine may
// list twice: its copies draw alike, and the first keeps the handle, as one
// element must. Returns the element.
orvo::ui::Element bindFirst(const orvo::ui::Context& ctx, orvo::ui::Element e,
                            orvo::ui::Handle& handle);

}  // namespace kuvo::mac
