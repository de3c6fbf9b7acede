/*
 * Wraps toolkit elements in the application's sizes, radii and colours and hands them back for
 * further setters. The text buttons other than the primary one go through textButton, which builds
 * the coloured label and ends in clearAtRest; the callers then add only the border. Hover, press,
 * keyboard focus and the front flag are read while building, so a change of state shows once the
 * view is built again. insetRing decides during the build too, but its ring is drawn later, at
 * paint time.
 */
#include "apps/mac/widgets/widgets.h"

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The toolkit button's hover and pressed fills stay; at rest a text button
// shows its parent through it.
ui::Element clearAtRest(ui::Element b) {
  // Disabled is tested first, so a disabled button is cleared even with the pointer over it.
  if (b.IsDisabled() || (!b.Hovered() && !b.Pressed())) b.Background(Color{});
  return b;
}

// A toolkit Button whose label is drawn in the given colour: the toolkit
// colours its own label child, so the label is built here instead and named
// on the button for assistive technology.
ui::Element textButton(const ui::Context& ctx, std::string_view label, float size, float padY,
                       float padX, Color text) {
  ui::Element b = ui::Button(ctx, "");
  // Padding takes the vertical value first: {6, 14} gives 6 above and below, 14 left and right.
  b.Label(label).FontSize(size).Padding({padY, padX}).Radius({6}).TextColor(text);
  b.Children([&] { ui::Text(ctx, label).TextColor(text); });
  return clearAtRest(b);
}

}  // namespace

ui::Element outlineButton(const ui::Context& ctx, std::string_view label) {
  const palette& p = colors(ctx);
  return textButton(ctx, label, 13.5f, 6, 14, p.ink).Border(1, p.buttonLine);
}

ui::Element primaryButton(const ui::Context& ctx, std::string_view label) {
  // Does not pass through clearAtRest, so the toolkit's accent fill stays at rest, and the toolkit
  // draws the label itself.
  return ui::PrimaryButton(ctx, label).FontSize(13.5f).Padding({6, 14}).Radius({6});
}

ui::Element quietButton(const ui::Context& ctx, std::string_view label) {
  return textButton(ctx, label, 12.5f, 2, 6, colors(ctx).ink2).Border(0, Color{});
}

ui::Element dangerOutlineButton(const ui::Context& ctx, std::string_view label) {
  const palette& p = colors(ctx);
  return textButton(ctx, label, 13.5f, 6, 14, p.danger).Border(1, p.buttonLine);
}

ui::Element dangerTextButton(const ui::Context& ctx, std::string_view label) {
  return textButton(ctx, label, 12.5f, 2, 6, colors(ctx).danger).Border(0, Color{});
}

ui::Element accentTextButton(const ui::Context& ctx, std::string_view label) {
  return textButton(ctx, label, 12.5f, 2, 6, colors(ctx).accent).Border(0, Color{});
}

ui::Element retryButton(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  return textButton(ctx, locales::ThemeRetry(), 12.5f, 3, 9, p.accent).Border(1, p.accent);
}

ui::Element iconButton(const ui::Context& ctx, const ui::SVG& icon, std::string_view label) {
  Color ink2 = colors(ctx).ink2;
  ui::Element b = ui::Button(ctx, "");
  b.Label(label).Tooltip(label).Padding({6}).Radius({6}).Border(0, Color{}).TextColor(ink2);
  // The size and colour are set on the icon child; the button itself gets no font size.
  b.Children([&] { ui::Icon(ctx, &icon).FontSize(16).TextColor(ink2); });
  return clearAtRest(b);
}

ui::Element removeBadge(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Element b = ui::ButtonBase(ctx);
  // Radius 10 on a 20 by 20 box makes a circle. With -8 at the top and right, 12 of its 20 points
  // still overlap the parent's corner each way.
  b.Label(locales::CommonRemove()).Absolute().Top(-8).Right(-8).Size(20, 20).Radius({10}).Center();
  b.Background(p.ink).Border(1.5f, p.card).TextColor(p.card);
  b.Children([&] { ui::Icon(ctx, &icons().close).FontSize(10).TextColor(p.card); });
  return b;
}

ui::Element fieldInput(const ui::Context& ctx, std::string* value, std::string_view placeholder) {
  const palette& p = colors(ctx);
  return ui::TextInput(ctx, value)
      .Placeholder(placeholder)
      .FontSize(13.5f)
      .Padding({6, 10})
      .Radius({6})
      .Background(p.card)
      .Border(1, p.buttonLine);
}

ui::Element fieldArea(const ui::Context& ctx, std::string* value, std::string_view placeholder,
                      int minLines, int maxLines) {
  const palette& p = colors(ctx);
  return ui::TextArea(ctx, value)
      .Placeholder(placeholder)
      .Lines(minLines, maxLines)
      .FontSize(13.5f)
      .Padding({8, 10})
      .Radius({8})
      .Background(p.card)
      .Border(1, p.buttonLine);
}

ui::Element monoText(const ui::Context& ctx, std::string_view text, float size) {
  return ui::Text(ctx, text).Font("monospace").FontSize(size).TextColor(colors(ctx).ink2);
}

ui::Element tag(const ui::Context& ctx, std::string_view text) {
  const palette& p = colors(ctx);
  return ui::Text(ctx, text).FontSize(11).Padding({1, 6}).Radius({5}).Background(p.card2).TextColor(
      p.ink2);
}

ui::Element teamText(const ui::Context& ctx, std::string_view text) {
  const palette& p = colors(ctx);
  return ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
}

ui::Element dot(const ui::Context& ctx, float diameter, Color colour) {
  // Half the diameter as radius turns the square into a circle: 8 gives 4.
  return ui::Box(ctx).Size(diameter, diameter).Radius({diameter / 2}).Background(colour);
}

ui::Element insetRing(ui::Element e, float radius) {
  // Turned off before the focus test, so the outer ring is gone whether or not the inset one is
  // drawn.
  e.FocusRing(false);
  if (!e.FocusVisible()) return e;
  // The callback runs after this function has returned, hence radius is captured by value.
  return e.DrawOver([radius](ui::Painter& p, ui::Rect box) {
    // Shifting by 4 and shrinking by 8 leaves 4 points on each side: a 100 by 40 box at the origin
    // gives {4, 4, 92, 32}.
    p.FocusRing({box.X + 4, box.Y + 4, box.W - 8, box.H - 8}, {radius, radius, radius, radius});
  });
}

ui::Element bindFirst(const ui::Context& ctx, ui::Element e, ui::Handle& handle) {
  // Build order decides: the first copy finds the handle unresolved and binds it, a later one
  // finds it valid and leaves it alone.
  if (!ctx.Resolve(handle).Valid()) e.Bind(handle);
  return e;
}

ui::Element App::spinner(const ui::Context& ctx) {
  // The still icon is sized at 1.25 rem and takes its colour from the toolkit theme, not from the
  // palette.
  if (front) return ui::Spinner(ctx);
  ui::Theme t = ctx.Theme();
  return ui::Icon(ctx, &icons().stillSpinner).FontSize(t.Rem(1.25f)).TextColor(t.TextMuted);
}

}  // namespace kuvo::mac
