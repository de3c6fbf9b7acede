// The pictures of conversation messages: the pasted images of an agent
// session's message, the files attached to a message and the image grid of a
// sent message, as thumbnail tiles that open the viewer, or as chips and
// placeholders when there is no picture.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/page_menus.h"
#include "base/filepath.h"
#include "base/files.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/paint/paint_svg.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// The name an attached file is shown by: the store puts a hex prefix and a
// hyphen before the name it was given.
std::string attachedName(const std::string& path) {
  std::string name = base::filepath::Base(path);
  // Only the first hyphen separates the prefix, so hyphens in the given name survive:
  // "3fa9-my-cat.png" is shown as "my-cat.png". A name without a hyphen is shown whole.
  size_t dash = name.find('-');
  return dash == std::string::npos ? name : name.substr(dash + 1);
}

// A picture tile with the copy menu; whether it was clicked.
bool pictureTile(const ui::Context& ctx, App& app, const std::string& label,
                 const sessionImage& img) {
  ui::Element b = ui::ButtonBase(ctx).Label(label).Radius({8}).Children([&] {
    ui::Image(ctx, ui::ImageSource(img.bitmap)).MaxWidth(220).MaxHeight(160).Radius({8});
  });
  // The menu gets the load function and not the bitmap on screen, so a copy takes the loaded bytes
  // rather than the thumbnail.
  app.imageMenu(ctx, b, img.load);
  return b.Clicked();
}

// The ID is needed because both the download and the thumbnail key are made from it.
bool isPicture(const zibapi::Attachment& a) { return a.Kind != "file" && !a.ID.empty(); }

// A report's pictures are loaded to fit this box and shown this high.
constexpr int kReportBoxWidth = 960;
// The box is twice the largest tile: tiles are 240 high and at most twice as wide, which makes 480
// by 240.
constexpr int kReportBoxHeight = 480;
constexpr int kReportTileHeight = 240;

}  // namespace

// The box is part of the key, so one attachment shown at two sizes has two entries, such as
// "a1@(0,240)" and "a1@(960,480)". galleryImages finds tiles' entries through the same key.
std::string attachmentThumbKey(const std::string& id, int boxX, int boxY) {
  return fmt::format("{}@({},{})", id, boxX, boxY);
}

// Fits the tile into 240 by 320. A 1600 by 900 picture has an aspect of 1.78 and gives 240 by 135.
// A 500 by 1000 one is raised from 0.5 to 0.5625, hits the height limit and gives 180 by 320.
std::pair<int, int> singleTileSize(const orvo::ui::Bitmap& thumb) {
  auto [w, h] = thumb.Size();
  // Without a usable size the tile falls back to 4:3, or 240 by 180, which also avoids dividing by
  // zero.
  double aspect = w > 0 && h > 0 ? static_cast<double>(w) / h : 4.0 / 3.0;
  aspect = std::clamp(aspect, 0.5625, 2.0);
  double height = std::min(320.0, 240.0 / aspect);
  return {static_cast<int>(std::round(aspect * height)), static_cast<int>(std::round(height))};
}

std::shared_ptr<sessionImage> App::attachmentThumb(const zibapi::Attachment& attachment, int boxX,
                                                   int boxY) {
  // Has to be a reference: the new entry is assigned through it into the cache slot that the
  // lookup just made. Later frames find it there and start no second load.
  std::shared_ptr<sessionImage>& img =
      attachmentThumbs[attachmentThumbKey(attachment.ID, boxX, boxY)];
  if (img == nullptr) {
    img = std::make_shared<sessionImage>(
        sessionImage{.load = attachmentDownload(attachment.ID), .boxX = boxX, .boxY = boxY});
    loadThumb(img);
  }
  // Updated on cache hits too, so that it names the latest frame that used the picture.
  img->used = static_cast<uint64_t>(imageFrame);
  return img;
}

std::vector<std::shared_ptr<sessionImage>> App::attachmentSet(
    const std::vector<zibapi::Attachment>& attachments, int boxX, int boxY) {
  std::vector<std::shared_ptr<sessionImage>> images;
  images.reserve(attachments.size());
  for (const zibapi::Attachment& a : attachments) images.push_back(attachmentThumb(a, boxX, boxY));
  return images;
}

attachLoad App::attachmentDownload(const std::string& id) {
  appstate::State* st = state.get();
  // Holds a copy of the id, since the load runs after the caller's string may be gone. The State
  // is held by bare pointer and must outlive the call.
  return [st, id](const base::Context& ctx) { return st->DownloadAttachment(ctx, id); };
}

void App::attachmentImages(const ui::Context& ctx,
                           const std::vector<zibapi::Attachment>& attachments) {
  std::vector<zibapi::Attachment> pictures;
  for (const zibapi::Attachment& a : attachments) {
    if (isPicture(a)) pictures.push_back(a);
  }
  if (pictures.empty()) return;
  bool single = pictures.size() == 1;
  std::vector<std::shared_ptr<sessionImage>> images =
      attachmentSet(pictures, 0, single ? kSingleShortSide : kSeveralShortSide);
  // Two tiles of 118 and the gap of 4 fill the 240 exactly; a change to one of these numbers needs
  // the others to follow.
  ui::Grid(ctx).Columns(single ? 1 : 2).Gap(4).MaxWidth(240).Children([&] {
    for (size_t i = 0; i < images.size(); ++i) {
      auto [w, h] = single ? singleTileSize(images[i]->bitmap) : std::pair{118, 118};
      thumbTile(ctx, images, i, ui::kFitCover, w, h);
    }
  });
}

void App::reportImages(const ui::Context& ctx, const std::vector<zibapi::Attachment>& attachments) {
  std::vector<zibapi::Attachment> pictures;
  for (const zibapi::Attachment& a : attachments) {
    if (isPicture(a)) pictures.push_back(a);
  }
  if (pictures.empty()) return;
  std::vector<std::shared_ptr<sessionImage>> images =
      attachmentSet(pictures, kReportBoxWidth, kReportBoxHeight);
  ui::Row(ctx).Wrap().Gap(8).Padding({4, 0, 0, 0}).Children([&] {
    for (size_t i = 0; i < images.size(); ++i) {
      auto [w, h] = images[i]->bitmap.Size();
      double aspect = w > 0 && h > 0 ? static_cast<double>(w) / h : 4.0 / 3.0;
      // At a height of 240 these limits give widths from 96 to 480. A picture of 800 by 600
      // becomes 320 wide.
      aspect = std::clamp(aspect, 0.4, 2.0);
      // Contain shows the whole picture, where the message grid uses cover and crops it to fill
      // the tile.
      thumbTile(ctx, images, i, ui::kFitContain,
                static_cast<int>(std::round(aspect * kReportTileHeight)), kReportTileHeight);
    }
  });
}

// The index must lie within images, as it is used unchecked. The whole list is passed along so
// that a click can open the viewer on the group and not just on this picture.
void App::thumbTile(const ui::Context& ctx,
                    const std::vector<std::shared_ptr<sessionImage>>& images, size_t index,
                    uint8_t fit, int width, int height) {
  const palette& p = colors(ctx);
  const sessionImage& img = *images[index];
  // Covers both a load still running and one that failed. The placeholder takes the size it was
  // given but has no click and no menu.
  if (!img.bitmap) {
    ui::Column(ctx)
        .Size(width, height)
        .Radius({8})
        .Border(1, p.line)
        .Justify(ui::kAlignCenter)
        .AlignItems(ui::kAlignCenter)
        .Children([&] {
          ui::Text(ctx, img.failed ? locales::AttachImage() : locales::AttachLoading())
              .FontSize(12)
              .TextColor(p.ink3);
        });
    return;
  }
  ui::Element b = ui::ButtonBase(ctx)
                      .Label(locales::AttachViewImage(std::to_string(index + 1)))
                      .Radius({8})
                      .Children([&] {
                        ui::Image(ctx, ui::ImageSource(img.bitmap))
                            .Size(width, height)
                            .Fit(fit)
                            .Radius({8})
                            .Border(1, p.line);
                      });
  imageMenu(ctx, b, img.load);
  if (b.Clicked()) openImage(images, index);
}

// Prefers the whole gallery when the clicked picture is part of it, so the viewer can move beyond
// the clicked group. Otherwise it opens just the group passed in.
void App::openImage(const std::vector<std::shared_ptr<sessionImage>>& images, size_t index) {
  if (index >= images.size()) return;
  if (gallery && !gallery->empty()) {
    std::vector<std::shared_ptr<sessionImage>> all = galleryImages(*gallery);
    // Compares pointers, not ids. That works because galleryImages returns the very entry from
    // attachmentThumbs that the tile was drawn from.
    auto at = std::find(all.begin(), all.end(), images[index]);
    if (at != all.end()) return showImages(std::move(all), static_cast<size_t>(at - all.begin()));
  }
  showImages(images, index);
}

std::vector<std::shared_ptr<sessionImage>> App::galleryImages(
    const std::vector<galleryPic>& pictures) {
  std::vector<std::shared_ptr<sessionImage>> images;
  images.reserve(pictures.size());
  for (const galleryPic& g : pictures) {
    // Uses find because the index operator would leave an empty entry in the cache for each
    // picture not loaded yet.
    auto cached = attachmentThumbs.find(attachmentThumbKey(g.attachment.ID, g.boxX, g.boxY));
    if (cached != attachmentThumbs.end()) {
      images.push_back(cached->second);
      continue;
    }
    // Not kept: the viewer loads it at full size on its own when it gets there.
    images.push_back(std::make_shared<sessionImage>(
        sessionImage{.load = attachmentDownload(g.attachment.ID), .boxX = g.boxX, .boxY = g.boxY}));
  }
  return images;
}

void App::pastedImages(const ui::Context& ctx, const std::string& sessionID,
                       const zibapi::SessionMessage& message, int64_t count) {
  const palette& p = colors(ctx);
  // Clamped while still 64 bits wide, so a negative count gives no pictures and a huge one cannot
  // overflow the int.
  const int shown = static_cast<int>(std::clamp<int64_t>(count, 0, kMostPastedImages));
  std::vector<std::shared_ptr<sessionImage>> images;
  for (int i = 0; i < shown; ++i) {
    std::shared_ptr<sessionImage>& img = sessionImages[fmt::format("{}/{}", message.Ref, i)];
    if (img == nullptr) {
      img = std::make_shared<sessionImage>();
      appstate::State* st = state.get();
      // The session id and the reference are captured by value because the load outlives this
      // build.
      img->load = [st, sessionID, ref = message.Ref, i](const base::Context& c) {
        return st->SessionImage(c, sessionID, ref, i);
      };
      loadThumb(img);
    }
    img->used = static_cast<uint64_t>(imageFrame);
    images.push_back(img);
  }
  // The click is only noted here and acted on after the loop, once all tiles are built. Pictures
  // still loading stay in images, so i is the right index for the viewer.
  std::optional<size_t> open;
  for (size_t i = 0; i < images.size(); ++i) {
    const sessionImage& img = *images[i];
    if (img.bitmap) {
      std::string label =
          locales::ConversationView(locales::ConversationImageNumber(static_cast<int64_t>(i) + 1));
      if (pictureTile(ctx, *this, label, img)) open = i;
      continue;
    }
    ui::Text(ctx, img.failed ? locales::ConversationImage() : locales::CommonLoading())
        .FontSize(12)
        .TextColor(p.ink3)
        .Padding({14, 18})
        .Radius({8})
        .Border(1, p.line);
  }
  if (open) showImages(images, *open);
}

void App::attachedFiles(const ui::Context& ctx, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const palette& p = colors(ctx);
  std::vector<std::shared_ptr<sessionImage>> entries;
  for (const std::string& path : paths) {
    // The prefix keeps paths apart from the pasted images, which share this map under keys made of
    // reference and number.
    std::shared_ptr<sessionImage>& img = sessionImages["file:" + path];
    if (img == nullptr) {
      img = std::make_shared<sessionImage>();
      img->load = [path](const base::Context&) { return base::ReadFile(path); };
      uint64_t request = ++img->request;
      // A weak pointer lets the entry go while the file is still being read; the result is then
      // dropped.
      std::weak_ptr<sessionImage> weak = img;
      run([this, weak, request, path, picture = imageName(attachedName(path))] {
        // Read even when the name is not a picture's, because a failed read is what marks the file
        // as removed.
        base::Result<std::string> bytes = base::ReadFile(path);
        orvo::ui::Bitmap thumb;
        if (bytes && picture) {
          // Twice the 220 by 160 that pictureTile shows at most. If no thumbnail can be made, the
          // bitmap stays empty and the file appears as a chip with its name.
          if (base::Result<orvo::ui::Bitmap> t = queuedThumbnailIn(*bytes, 440, 320)) {
            thumb = std::move(*t);
          }
        }
        uiUpdate([this, weak, request, thumb = std::move(thumb), failed = !bytes] {
          std::shared_ptr<sessionImage> img = weak.lock();
          // The result counts only if the entry still exists, has not been trimmed and has seen no
          // newer request since this one.
          if (img == nullptr || img->trimmed || img->request != request) return;
          img->bitmap = thumb;
          img->failed = failed;
          trimImages();
        });
      });
    }
    img->used = static_cast<uint64_t>(imageFrame);
    entries.push_back(img);
  }

  std::vector<std::shared_ptr<sessionImage>> pictures;
  for (const std::shared_ptr<sessionImage>& img : entries) {
    if (img->bitmap) pictures.push_back(img);
  }
  std::optional<size_t> open;
  // Counts pictures only, since the viewer gets a list without the other files. For a.png,
  // notes.txt, b.png a click on the last has i at 2 but picture at 1.
  size_t picture = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const sessionImage& img = *entries[i];
    std::string name = attachedName(paths[i]);
    if (img.bitmap) {
      if (pictureTile(ctx, *this, locales::ConversationView(name), img)) open = picture;
      ++picture;
      continue;
    }
    // Also stands in while a picture is loading; the removed wording appears only after a failed
    // read.
    ui::Text(ctx, img.failed ? locales::ConversationRemoved(name) : name)
        .FontSize(12.5f)
        .TextColor(p.ink2)
        .MaxLines(1)
        .Padding({8, 12})
        .Radius({6})
        .Border(1, p.line)
        .MaxWidth(240);
  }
  if (open) showImages(pictures, *open);
}

void App::imageMenu(const ui::Context& ctx, ui::Element element, const attachLoad& load) {
  if (!load) return;
  menuOn(ctx, element, [&](kuvoMenu& m) {
    if (m.Item(locales::AttachCopyImage()).Chosen()) copyImage(load);
  });
}

void App::copyImage(const attachLoad& load) {
  run([this, load, ctx = context()] {
    base::Result<std::string> bytes = load(ctx);
    // Each step runs only if the one before it succeeded, and the first error is carried down to
    // the log line.
    base::Result<std::string> png = bytes ? pngData(*bytes) : base::Fail(bytes.error());
    base::Result<void> copied = png ? copyPNG(*png) : base::Fail(png.error());
    if (!copied) {
      log.Warn("copy image", "err", copied.error().Message());
      return;
    }
    // Set through uiUpdate and only after a successful copy, so a failure leaves copiedAt as it
    // was.
    uiUpdate([this] { copiedAt = now(); });
  });
}

}  // namespace kuvo::mac
