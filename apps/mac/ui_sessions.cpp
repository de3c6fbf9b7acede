/*
 * Gives agents their display names and draws the square tile that shows a session's state. The
 * state picks the glyph, while the attention flag separately picks the colours, so any state can
 * be drawn either way.
 */
#include "apps/mac/ui_sessions.h"

#include "apps/mac/app.h"
#include "apps/mac/icons.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

std::string agentName(std::string_view agent) {
  if (agent == "claude") return "Claude";
  if (agent == "codex") return "Codex";
  return std::string(agent);
}

ui::Element App::statusTile(const ui::Context& ctx, std::string_view state, bool attention) {
  palette p = colors(ctx);
  Color glyph = attention ? p.onAccent : p.ink3;
  ui::Element tile = ui::Box(ctx).Size(32, 32).Radius({6}).Center().Unselectable();
  tile.Border(1, attention ? p.accent : p.line);
  if (attention) tile.Background(p.accent);
  tile.Children([&] {
    constexpr float kGlyph = 18;
    // Working is the one state drawn with a spinner; returning here keeps a still icon from being
    // added beside it.
    if (state == "working") {
      // The toolkit's spinner is 1.25 times its font size; the still one
      // takes the font size itself.
      spinner(ctx).FontSize(front ? kGlyph / 1.25f : kGlyph).TextColor(glyph);
      return;
    }
    // The check is the fallback: a state not named below gets it too.
    const ui::SVG* icon = &icons().check;
    if (state == "error") {
      icon = &icons().stop;
    } else if (state == "unknown") {
      icon = &icons().question;
    } else if (state == "waiting") {
      icon = &icons().hand;
    }
    ui::Icon(ctx, icon).FontSize(kGlyph).TextColor(glyph);
  });
  return tile;
}

}  // namespace kuvo::mac
