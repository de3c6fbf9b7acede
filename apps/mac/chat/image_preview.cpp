// The picture preview over the main window: its toolbar, the scrolling
// picture area with pinch and Command-scroll zoom, panning by drag, a click
// that zooms in or back to fit, and the zoom and step keys.

#include "apps/mac/chat/image_preview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "fmt/format.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/input/input_event.h"

namespace kuvo::mac {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

namespace {

constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 8;
// Relative to the fit: repeated steps of 1.5 in and out can miss it by a rounding error, and this
// closes the gap.
constexpr float kFitTolerance = 0.001f;
// Summed horizontal and vertical travel of one press. Exactly 4 is still a click, both in
// dragPreview and in the click test of previewModal.
constexpr float kClickTravel = 4;
constexpr float kZoomStep = 1.5f;

// The empty margin before a picture smaller than the area, 0 once it fills it: an area of 1000 and
// a size of 400 at zoom 2 leave 100. It has to agree with the centred column in previewModal, or
// the anchored point would drift while zooming.
float centring(float area, float size, float zoom) {
  return std::max(0.0f, (area - size * zoom) / 2);
}

}  // namespace

// The lower limits also cover a 0 x 0 window, where the sums go negative. A zero area would make
// the fit 0, and zoomPreview divides by the fit.
previewSize previewArea(float windowW, float windowH) {
  return {std::max(160.0f, std::floor(0.94f * windowW - 18)),
          std::max(120.0f, std::floor(0.94f * windowH - 18 - 40))};
}

// The smaller ratio wins so that both sides fit. Raising the image sides to at least 1 avoids a
// division by zero for an empty picture.
float previewFit(previewSize area, previewSize image) {
  return std::min({1.0f, area.w / std::max(image.w, 1.0f), area.h / std::max(image.h, 1.0f)});
}

// Scale 0 is a mode rather than a size: a fitted picture follows the window as it is resized. Code
// that multiplies or divides by the zoom needs this result, not the raw scale.
float shownZoom(const imageZoom& zoom, float fit) { return zoom.scale == 0 ? fit : zoom.scale; }

float zoomPreview(imageZoom& zoom, float target, float anchorX, float anchorY, previewSize area,
                  previewSize image) {
  const float fit = previewFit(area, image);
  const float z0 = shownZoom(zoom, fit);
  // The floor drops to the fit when a huge picture fits below 5 %, so the fit itself stays
  // reachable. The fit is at most 1, so the lower bound stays under kMaxZoom as clamp requires.
  float z = target == 0 ? fit : std::clamp(target, std::min(fit, kMinZoom), kMaxZoom);
  // Converts the anchor to picture coordinates at the old zoom. For an area 1000 wide, a picture
  // 2000 wide at 0.5, no scroll and an anchor at 100, this is 100 / 0.5 = 200. The scroll below
  // solves the same equation for the new zoom: at 1 it is 200 - 100 = 100.
  const float pointX = (anchorX + zoom.scroll.X - centring(area.w, image.w, z0)) / z0;
  const float pointY = (anchorY + zoom.scroll.Y - centring(area.h, image.h, z0)) / z0;
  // A target of 0 ends here too, since z is then the fit itself. The scroll is cleared because a
  // fitted picture has nothing to scroll.
  if (std::abs(z / fit - 1) < kFitTolerance) {
    zoom.scale = 0;
    zoom.scroll.X = 0;
    zoom.scroll.Y = 0;
    return fit;
  }
  zoom.scale = z;
  zoom.scroll.X = std::max(0.0f, pointX * z - anchorX + centring(area.w, image.w, z));
  zoom.scroll.Y = std::max(0.0f, pointY * z - anchorY + centring(area.h, image.h, z));
  return z;
}

// Travel adds up regardless of direction, so a press that wanders off and returns is still a drag.
// Moves within the limit are not made up later; each call past it pans by its own dx and dy only.
void dragPreview(imageZoom& zoom, float dx, float dy) {
  zoom.dragged += std::abs(dx) + std::abs(dy);
  if (zoom.dragged <= kClickTravel) return;
  zoom.scroll.X = std::max(0.0f, zoom.scroll.X - dx);
  zoom.scroll.Y = std::max(0.0f, zoom.scroll.Y - dy);
}

void App::previewModal(const ui::Context& ctx) {
  // Runs at both ends of the build: first for a preview closed since the last one, then for one
  // closed during this build, such as by the Close button. Resetting imageZoom makes the next
  // preview start at the fit.
  auto clear = [this] {
    if (imageOpen) return;
    imageShown = ui::Bitmap();
    imageLoad = nullptr;
    imageSet.clear();
    imageZoom = {};
  };
  clear();
  if (!imageOpen) return;
  const palette& p = colors(ctx);
  auto [winW, winH] = ctx.Size();
  const previewSize area = previewArea(winW, winH);
  const bool shown = static_cast<bool>(imageShown);
  // With no picture yet the area stands in for it, so the fit is 1 and the button below fills the
  // whole pane around the spinner.
  previewSize image = area;
  if (shown) {
    auto [w, h] = imageShown.Size();
    image = {static_cast<float>(w), static_cast<float>(h)};
  }
  const float fit = previewFit(area, image);
  float zoom = shownZoom(imageZoom, fit);
  // Updates the local zoom as well, so a click on Fit in the toolbar already sizes the picture
  // built further down in this pass.
  auto zoomTo = [&](float target, float x, float y) {
    if (!imageShown) return;
    zoom = zoomPreview(imageZoom, target, x, y, area, image);
  };
  const size_t count = imageSet.size();

  themedDialog(ctx, &imageOpen, [&](ui::Element dialog) {
    dialog.Padding({8}).Children([&] {
      // The actions run after the build: they read the state as it is then.
      auto keyZoom = [this, area, image](float factor) {
        if (!imageShown) return;
        float now = shownZoom(imageZoom, previewFit(area, image));
        float target = factor == 0 ? 0 : now * factor;
        zoomPreview(imageZoom, target, area.w / 2, area.h / 2, area, image);
      };
      ctx.OnWindowShortcut(platform::ModSuper, platform::KeyEqual, [=] { keyZoom(kZoomStep); });
      // On a US layout plus is Shift with the equals key, so Command-plus needs its own binding.
      ctx.OnWindowShortcut(platform::ModSuper | platform::ModShift, platform::KeyEqual,
                           [=] { keyZoom(kZoomStep); });
      ctx.OnWindowShortcut(platform::ModSuper, platform::KeyMinus, [=] { keyZoom(1 / kZoomStep); });
      ctx.OnWindowShortcut(platform::ModSuper, platform::Key0, [=] { keyZoom(0); });
      if (count >= 2) {
        ctx.OnWindowShortcut(platform::ModNone, platform::KeyArrowLeft, [this] { stepImage(-1); });
        ctx.OnWindowShortcut(platform::ModNone, platform::KeyArrowRight, [this] { stepImage(+1); });
      }

      ui::Row(ctx).Gap(4).Height(28).AlignItems(ui::kAlignCenter).Children([&] {
        if (quietButton(ctx, locales::PreviewClose())
                .Label(locales::PreviewCloseImage())
                .Tooltip(locales::PreviewCloseHint())
                .Clicked()) {
          imageOpen = false;
        }
        ui::Box(ctx).Width(12);
        auto counterText = [&](const std::string& text) {
          ui::Text(ctx, text)
              .FontSize(12.5f)
              .TextColor(p.ink2)
              .MinWidth(44)
              .TextAlign(ui::kAlignCenter)
              .SingleLine();
        };
        if (count >= 2) {
          if (quietButton(ctx, "‹")
                  .Label(locales::PreviewPrevious())
                  .Tooltip(locales::PreviewPreviousHint())
                  .Disabled(imageAt == 0)
                  .Clicked()) {
            stepImage(-1);
          }
          counterText(fmt::format("{} / {}", imageAt + 1, count));
          if (quietButton(ctx, "›")
                  .Label(locales::PreviewNext())
                  .Tooltip(locales::PreviewNextHint())
                  .Disabled(imageAt + 1 >= count)
                  .Clicked()) {
            stepImage(+1);
          }
          ui::Box(ctx).Width(12);
        }
        // Rounds half up: a zoom of 3.375 reads 338%.
        counterText(fmt::format("{}%", static_cast<int>(std::floor(100 * zoom + 0.5f))));
        if (quietButton(ctx, locales::PreviewFit())
                .Label(locales::PreviewFitLabel())
                .Tooltip(locales::PreviewFitHint())
                .Disabled(imageZoom.scale == 0)
                .Clicked()) {
          zoomTo(0, area.w / 2, area.h / 2);
        }
        ui::Spacer(ctx);
        if (imageFull == kFullLoading) {
          spinner(ctx);
          ui::Text(ctx, locales::PreviewLoading()).FontSize(12.5f).TextColor(p.ink3);
        } else if (imageFull == kFullFailed) {
          ui::Text(ctx, shown ? locales::PreviewPreviewOnly() : locales::PreviewFailed())
              .FontSize(12.5f)
              .TextColor(p.danger);
          if (retryButton(ctx).Label(locales::PreviewRetry()).Clicked()) loadFullImage();
        }
      });

      ui::Element pane = ui::ScrollBoth(ctx).Width(area.w).Height(area.h);
      // The pane shares this offset with zoomPreview and dragPreview, which is how an anchored
      // zoom or a pan moves the picture.
      pane.TrackScroll(&imageZoom.scroll);
      pane.HandleInput([this, area, image](const ui::InputEvent& ev) {
        if (!imageShown) return false;
        float now = shownZoom(imageZoom, previewFit(area, image));
        // Scale is a factor on the current zoom. Requiring it to be above 0 matters because a
        // target of 0 would mean fit.
        if (ev.Kind == ui::InputZoom && ev.Scale > 0) {
          zoomPreview(imageZoom, ev.Scale * now, ev.X, ev.Y, area, image);
          return true;
        }
        if (ev.Kind == ui::InputScroll && (ev.Mods & platform::ModSuper) != 0) {
          // The exponential makes equal scrolls up and down cancel out, and it stays positive: a
          // DY of -50 zooms by about 1.28, a DY of 50 by about 0.78.
          zoomPreview(imageZoom, std::exp(-ev.DY / 200) * now, ev.X, ev.Y, area, image);
          return true;
        }
        return false;
      });
      pane.Children([&] {
        ui::Column(ctx)
            .MinWidth(area.w)
            .MinHeight(area.h)
            .Justify(ui::kAlignCenter)
            .AlignItems(ui::kAlignCenter)
            .Children([&] {
              ui::Element button = ui::ButtonBase(ctx)
                                       .Label(locales::PreviewZoom())
                                       .Width(zoom * image.w)
                                       .Height(zoom * image.h);
              imageMenu(ctx, button, imageLoad);
              if (imageZoom.scale != 0) {
                button.Cursor(button.Pressed() ? platform::CursorGrabbing : platform::CursorGrab);
              }
              if (button.Pressed()) {
                auto [dx, dy, moved] = button.Dragged();
                if (moved) dragPreview(imageZoom, dx, dy);
              }
              // The travel of the press must still be in dragged here, so this test comes before
              // the reset below.
              if (button.Clicked() && imageZoom.dragged <= kClickTravel && shown) {
                auto [px, py, inside] = pane.PointerPosition();
                if (imageZoom.scale == 0) {
                  // At least full size, else twice the fit: a fit of 0.25 goes to 100 %, a fit of
                  // 0.8 to 160 %.
                  zoomTo(std::max(1.0f, 2 * fit), px, py);
                } else {
                  zoomTo(0, px, py);
                }
              }
              if (!button.Pressed()) imageZoom.dragged = 0;
              button.Children([&] {
                if (shown) {
                  ui::Image(ctx, ui::ImageSource(imageShown)).FillWidth().FillHeight();
                } else if (imageFull == kFullLoading) {
                  ui::Column(ctx)
                      .Width(area.w)
                      .Height(area.h)
                      .Justify(ui::kAlignCenter)
                      .AlignItems(ui::kAlignCenter)
                      .Children([&] { spinner(ctx); });
                }
              });
            });
      });
    });
  });
  clear();
}

}  // namespace kuvo::mac
