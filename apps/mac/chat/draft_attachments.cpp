/*
 * Holds the files and pictures of a message being written, uploads them in the background and
 * draws them as a strip of chips. Each way in, whether drop, paste or chooser, ends in addPath or
 * addBytes, which append an item with a fresh key and pass a send function to upload. Upload runs
 * send off the UI thread, retries while the engine is unreachable, then returns to the UI thread
 * and finds the item again by key. An empty id thus means not uploaded, and a non-empty err means
 * the last try failed. A draft with a local root stores copies through saveSessionFile, and its
 * ids are then paths on disk.
 */
#include "apps/mac/chat/draft_attachments.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "apps/mac/chat/session_files.h"
#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/app.h"
#include "orvo/system/clipboard.h"
#include "orvo/system/dialog.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/paint/paint_svg.h"

namespace kuvo::mac {
namespace {

// Matters only for a file of zero bytes, which then gets a note of its own in addPath; a file with
// content is attached whatever its name.
constexpr std::string_view kPlaceholderPrefix = ".uuremote_";
constexpr std::string_view kPastedImageName = "Pasted image.png";
// The waits before the second, third and fourth try of an upload.
constexpr std::array<base::Duration, 3> kUploadWaits = {
    std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8)};

// Reads the path again at each call instead of holding the bytes, so the viewer gets what the file
// contains at that moment.
attachLoad fileLoad(const std::string& path) {
  return [path](const base::Context&) { return base::ReadFile(path); };
}

// The bytes of a file the user chose, through a link as its upload goes;
// only a regular file of at most max bytes is read.
base::Result<std::string> readChosen(const std::string& path, int64_t max) {
  base::Result<base::File> file = base::File::OpenRead(path);
  if (!file) return base::Fail(file.error());
  base::Result<base::FileInfo> info = file->Stat();
  if (!info) return base::Fail(info.error());
  // Type and content are both taken from the open handle, so they belong to the same file even if
  // the path was replaced after addPath looked at it.
  if (!info->IsRegular()) return base::Fail(base::ErrNotRegularFile());
  return file->ReadAll(max);
}

// A picture put back from the engine comes without a name of its own.
std::string shownName(const attachItem& item) {
  return item.name.empty() ? locales::AttachImage() : item.name;
}

}  // namespace

// Called before each single add. It counts items that are uploading or failed as well as finished
// ones, and it clears the note on success, so an accepted add also wipes an earlier refusal.
bool attachDraft::room() {
  if (items.size() < kMostAttachments) {
    note.clear();
    return true;
  }
  // The note is kept as a message key with its arguments; attachStrip turns it into words with
  // sayM1Text when it draws.
  note = keepM1Text("attachLimit", {{"count", static_cast<int64_t>(kMostAttachments)}});
  return false;
}

void attachDraft::remove(int64_t key) {
  auto it =
      std::find_if(items.begin(), items.end(), [&](const attachItem& i) { return i.key == key; });
  if (it == items.end()) return;
  // Moved out first because erase invalidates the iterator, while the id and the cancel function
  // are still needed below.
  attachItem gone = std::move(*it);
  items.erase(it);
  note.clear();
  // Without an id the upload may still be running. Cancelling it is enough here, since the upload
  // task itself deletes a copy it stored for an item that is gone.
  if (gone.id.empty()) {
    if (gone.cancel) gone.cancel();
    return;
  }
  // Only a draft with a local root has ids that are paths; for an engine attachment there is
  // nothing on disk to delete.
  if (!local.empty()) removeSessionFile(local, gone.id);
}

std::vector<attachItem> attachDraft::take(const std::vector<std::string>& ids) {
  std::vector<attachItem> taken, left;
  for (attachItem& i : items) {
    // An empty id never matches, even if the list contains an empty string, so items still
    // uploading stay in the draft.
    bool listed = !i.id.empty() && std::find(ids.begin(), ids.end(), i.id) != ids.end();
    (listed ? taken : left).push_back(std::move(i));
  }
  items = std::move(left);
  note.clear();
  return taken;
}

// The limit is not checked here: with 20 items taken and 3 added meanwhile the draft holds 23,
// ready() turns false and overLimitText() reports 3 too many.
void attachDraft::putBack(std::vector<attachItem> taken) {
  taken.insert(taken.end(), std::make_move_iterator(items.begin()),
               std::make_move_iterator(items.end()));
  items = std::move(taken);
}

// A failed item has no id and so blocks sending until it is retried or removed. An empty draft
// counts as ready.
bool attachDraft::ready() const {
  return items.size() <= kMostAttachments &&
         std::all_of(items.begin(), items.end(), [](const attachItem& i) { return !i.id.empty(); });
}

// An item without an id yields an empty string in its place, so ask ready() first.
std::vector<std::string> attachDraft::ids() const {
  std::vector<std::string> out;
  for (const attachItem& i : items) out.push_back(i.id);
  return out;
}

// The pointer goes into the items vector and dies with the next insertion or removal; keep the key
// across such steps, not the pointer.
attachItem* attachDraft::find(int64_t key) {
  for (attachItem& i : items) {
    if (i.key == key) return &i;
  }
  return nullptr;
}

std::string attachDraft::overLimitText() const {
  // This check also protects the subtraction below, which is unsigned and would wrap around for
  // fewer than 20 items.
  if (items.size() <= kMostAttachments) return "";
  return locales::AttachOverLimit(static_cast<int64_t>(kMostAttachments),
                                  static_cast<int64_t>(items.size() - kMostAttachments));
}

bool imageName(std::string_view name) {
  size_t slash = name.rfind('/');
  // The folders are cut off first so that a dot in one of them is not taken for the extension:
  // "dir.png/file" has none.
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext = base::ToLowerASCII(name.substr(dot));
  return ext == ".gif" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}

// Whole kilobytes are cut down while megabytes and gigabytes are rounded to one decimal. So
// 1048575 gives "1023 KB", but 1073741823, one byte short of a gigabyte, gives "1024.0 MB".
std::string humanSize(int64_t n) {
  if (n > (int64_t{1} << 30) - 1) return fmt::format("{:.1f} GB", n / double(int64_t{1} << 30));
  if (n > (int64_t{1} << 20) - 1) return fmt::format("{:.1f} MB", n / double(int64_t{1} << 20));
  if (n < 1024) return fmt::format("{} B", n);
  return fmt::format("{} KB", n / 1024);
}

std::string withAttachments(std::string_view text, int64_t imageCount,
                            const std::vector<zibapi::FileInfo>& files,
                            const std::vector<int64_t>& attachmentCounts) {
  std::vector<std::string> lines;
  // Trimming only decides whether there is any text; the line itself keeps its surrounding spaces.
  if (!base::TrimSpace(text).empty()) lines.emplace_back(text);
  for (const zibapi::FileInfo& f : files) {
    lines.push_back("📎 " + f.Name + " · " + humanSize(f.Size));
  }
  if (imageCount > 0) lines.push_back("🖼 " + locales::AttachImages(imageCount));
  for (int64_t count : attachmentCounts) {
    if (count > 0) lines.push_back("📎 " + locales::AttachAttachments(count));
  }
  std::string out;
  for (const std::string& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// The map entry is taken by reference, so a draft made on first use stays there and later calls
// with the same identity share it.
std::shared_ptr<attachDraft> App::attachFor(const std::string& draftID) {
  std::shared_ptr<attachDraft>& d = attachments[draftID];
  if (d == nullptr) d = std::make_shared<attachDraft>();
  return d;
}

void App::addPath(const std::shared_ptr<attachDraft>& d, const std::string& path) {
  if (!d->room()) return;
  std::string name = base::filepath::Base(path);
  base::Result<base::FileInfo> info = base::Stat(path);
  // Checked before anything opens the path, so folders, pipes and missing files end here with the
  // same note.
  if (!info || !info->IsRegular()) {
    d->note = keepM1Text("attachReadFailed", {{"name", name}});
    return;
  }
  if (info->size == 0) {
    d->note = name.starts_with(kPlaceholderPrefix)
                  ? keepM1Text("attachUUPlaceholder")
                  : keepM1Text("attachEmptyFile", {{"name", name}});
    return;
  }
  attachItem item{.name = name, .size = info->size};
  // A picture that is too large, unreadable or undecodable is not refused; it goes on as a plain
  // file without thumbnail or load.
  if (imageName(name) && info->size <= kThumbFileMaxBytes) {
    base::Result<std::string> bytes = readChosen(path, kThumbFileMaxBytes);
    if (bytes) {
      base::Result<orvo::ui::Bitmap> thumb =
          thumbnailIn(*bytes, kDraftThumbWidth, kDraftThumbHeight);
      if (thumb) {
        item.thumb = std::move(*thumb);
        item.image = true;
        item.load = fileLoad(path);
      }
    }
  }
  // Keys start at 1 and are not reused within a draft, which lets attachStrip use 0 for "no item"
  // and lets a late result miss a removed item.
  item.key = ++d->next;
  int64_t key = item.key;
  d->items.push_back(std::move(item));

  attachSend send;
  if (!d->local.empty()) {
    // Root, path, name and clock function are copied into the task, so it does not touch the draft
    // from a background thread.
    send = [root = d->local, path, name,
            now = this->now](const base::Context&) -> base::Result<zibapi::Attachment> {
      base::Result<base::File> f = base::File::OpenRead(path);
      if (!f) return base::Fail(f.error());
      base::Result<std::string> stored = saveSessionFile(root, name, fileReader(*f), now());
      (void)f->Close();  // read-only: the save's result is what counts
      if (!stored) return base::Fail(stored.error());
      // The stored path takes the place of the engine's id, so upload can treat both kinds of send
      // alike.
      return zibapi::Attachment{.ID = *stored, .Name = name};
    };
  } else {
    appstate::State* st = state.get();
    send = [st, path, name](const base::Context& ctx) { return st->UploadFile(ctx, path, name); };
  }
  upload(d, key, std::move(send));
}

void App::addBytes(const std::shared_ptr<attachDraft>& d, const std::string& name,
                   std::string bytes) {
  if (!d->room()) return;
  // One shared, constant buffer serves the upload, its retries and the viewer, so the picture is
  // not held once for each of them.
  auto kept = std::make_shared<const std::string>(std::move(bytes));
  attachItem item{.name = name, .size = static_cast<int64_t>(kept->size())};
  // Decoding is tried whatever the name says, unlike in addPath; bytes that are no picture simply
  // leave the item a plain file.
  base::Result<orvo::ui::Bitmap> thumb = thumbnailIn(*kept, kDraftThumbWidth, kDraftThumbHeight);
  if (thumb) {
    item.thumb = std::move(*thumb);
    item.image = true;
    item.load = [kept](const base::Context&) -> base::Result<std::string> { return *kept; };
  }
  item.key = ++d->next;
  int64_t key = item.key;
  d->items.push_back(std::move(item));

  attachSend send;
  if (!d->local.empty()) {
    send = [root = d->local, name, kept,
            now = this->now](const base::Context&) -> base::Result<zibapi::Attachment> {
      base::Result<std::string> stored = saveSessionFile(root, name, bytesReader(*kept), now());
      if (!stored) return base::Fail(stored.error());
      return zibapi::Attachment{.ID = *stored, .Name = name};
    };
  } else {
    appstate::State* st = state.get();
    send = [st, name, kept](const base::Context& ctx) { return st->UploadBytes(ctx, name, *kept); };
  }
  upload(d, key, std::move(send));
}

// Starts or restarts the upload of an item already in the draft. Clearing err puts the chip back
// to its spinner on a retry, and the new cancel function replaces the one of the earlier run.
void App::upload(const std::shared_ptr<attachDraft>& d, int64_t key, attachSend send) {
  attachItem* item = d->find(key);
  if (item == nullptr) return;
  auto [child, cancel] = base::WithCancel(context());
  item->send = send;
  item->cancel = cancel;
  item->err.clear();
  // Held weakly so that a long upload does not keep a dropped draft alive.
  std::weak_ptr<attachDraft> weak = d;
  run([this, weak, key, root = d->local, send = std::move(send), child = child, cancel = cancel] {
    base::Result<zibapi::Attachment> got = send(child);
    // Up to four tries, with 14 seconds of waiting in all. Success or an error other than an
    // unreachable engine ends the loop at once.
    for (base::Duration wait : kUploadWaits) {
      if (got || !appstate::Unreachable(got.error())) break;
      // The sleep ends early with an error when the item is removed, so a cancelled upload does
      // not sit out its wait.
      if (base::Error stopped = clock->Sleep(child, wait)) {
        got = base::Fail(stopped);
        break;
      }
      got = send(child);
    }
    // Must be read before cancel() below, which marks the context done even after a normal finish;
    // in the other order every upload would look cancelled.
    bool cancelled = child.Done();
    cancel();
    // A copy stored for an item removed meanwhile is one the user took
    // back; left in the store, nothing would ever show or remove it.
    auto storedInVain = [root](const base::Result<zibapi::Attachment>& got) {
      if (got && !root.empty()) removeSessionFile(root, got->ID);
    };
    if (cancelled || (!got && base::Is(got.error(), base::ErrCanceled()))) {
      storedInVain(got);
      return;
    }
    uiUpdate([weak, key, got = std::move(got), storedInVain] {
      std::shared_ptr<attachDraft> d = weak.lock();
      attachItem* item = d != nullptr ? d->find(key) : nullptr;
      // The item can still be removed between the check for cancellation above and this step on
      // the UI thread, so the stored copy is cleaned up here too.
      if (item == nullptr) {  // removed while it uploaded
        storedInVain(got);
        return;
      }
      if (got) {
        item->id = got->ID;
        return;
      }
      item->err = isSessionFileTooLarge(got.error()) ? keepM1Text("sessionFilesTooLarge")
                                                     : got.error().Message();
    });
  });
}

// Adds items that already have their ids, so nothing is uploaded and they count as ready at once.
// The limit is not applied, so a draft may hold more than 20 items afterwards.
void App::restore(const std::shared_ptr<attachDraft>& d, const std::vector<std::string>& ids,
                  const std::vector<zibapi::FileInfo>& files) {
  appstate::State* st = state.get();
  std::weak_ptr<attachDraft> weak = d;
  for (const std::string& id : ids) {
    int64_t key = ++d->next;
    d->items.push_back(attachItem{
        .key = key,
        .load = [st, id](const base::Context& ctx) { return st->DownloadAttachment(ctx, id); },
        .image = true,
        .id = id,
    });
    run([this, st, weak, key, id, ctx = context()] {
      base::Result<std::string> bytes = st->DownloadAttachment(ctx, id);
      // A failed download is not reported: the attachment itself is still valid and the chip goes
      // on showing its general name.
      if (!bytes) return;
      base::Result<orvo::ui::Bitmap> thumb =
          queuedThumbnailIn(*bytes, kDraftThumbWidth, kDraftThumbHeight);
      if (!thumb) return;
      uiUpdate([weak, key, thumb = std::move(*thumb)] {
        std::shared_ptr<attachDraft> d = weak.lock();
        if (attachItem* item = d != nullptr ? d->find(key) : nullptr) item->thumb = thumb;
      });
    });
  }
  for (const zibapi::FileInfo& f : files) {
    d->items.push_back(attachItem{.key = ++d->next, .name = f.Name, .size = f.Size, .id = f.ID});
  }
}

// Passes the clipboard readers as functions, so the image is read only when the clipboard has no
// files. A failed read of the file list counts as no files.
bool App::pasted(const std::shared_ptr<attachDraft>& d) {
  return pastedFrom(
      d,
      [] {
        base::Result<std::vector<std::string>> files = orvo::App().Clipboard().ReadFiles();
        return files ? *files : std::vector<std::string>{};
      },
      [] { return orvo::App().Clipboard().ReadImage(); });
}

bool App::pastedFrom(const std::shared_ptr<attachDraft>& d,
                     const std::function<std::vector<std::string>()>& files,
                     const std::function<std::string()>& image) {
  std::vector<std::string> paths = files();
  if (!paths.empty()) {
    for (const std::string& p : paths) addPath(d, p);
    // True means the paste held files, even if addPath refused them and left only a note.
    return true;
  }
  std::string png = image();
  if (png.empty()) return false;
  addBytes(d, std::string(kPastedImageName), std::move(png));
  return true;
}

void App::chooseFiles(const std::shared_ptr<attachDraft>& d) {
  std::weak_ptr<attachDraft> weak = d;
  // The dialog waits for the user, so it runs as a background task; the paths are then added on
  // the UI thread, provided the draft still exists.
  run([this, weak] {
    orvo::OpenDialogOptions o{.Parent = mainWindow(),
                              .Title = locales::AttachChoose(),
                              .ButtonLabel = locales::AttachAttach(),
                              .Multiple = true};
    base::Result<std::vector<std::string>> chosen = orvo::App().Dialog().Open(o);
    if (!chosen || chosen->empty()) return;
    uiUpdate([this, weak, paths = std::move(*chosen)] {
      std::shared_ptr<attachDraft> d = weak.lock();
      if (d == nullptr) return;
      for (const std::string& p : paths) addPath(d, p);
    });
  });
}

void App::attachStrip(const orvo::ui::Context& ctx, const std::shared_ptr<attachDraft>& d) {
  namespace ui = orvo::ui;
  if (d->items.empty() && d->note.empty()) return;
  const palette& p = colors(ctx);
  // Clicks are only remembered while the chips are built and carried out afterwards, because
  // removing an item here would shift the vector being walked.
  int64_t removeKey = 0, retryKey = 0;
  std::optional<size_t> view;
  std::vector<size_t> withThumbs;
  for (size_t i = 0; i < d->items.size(); ++i) {
    if (d->items[i].thumb) withThumbs.push_back(i);
  }
  ui::Column(ctx).FillWidth().Gap(6).Padding({10, 12, 0, 12}).Children([&] {
    ui::Row(ctx).Wrap().Gap(10).Children([&] {
      for (size_t i = 0; i < d->items.size(); ++i) {
        const attachItem& item = d->items[i];
        const std::string name = shownName(item);
        bool failed = !item.err.empty();
        ui::Element chip = ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter);
        // Focus counts as well as hovering, so the remove badge can also be reached from the
        // keyboard.
        bool near = chip.Hovered() || chip.FocusWithin();
        chip.Children([&] {
          if (item.thumb) {
            ui::Element frame = ui::Column(ctx).Radius({8});
            if (failed) frame.Border(1.5f, p.danger);
            frame.Children([&] {
              ui::Element b =
                  ui::ButtonBase(ctx).Label(locales::AttachView(name)).Radius({8}).Children([&] {
                    ui::Image(ctx, ui::ImageSource(item.thumb))
                        .Size(56, 56)
                        .Fit(ui::kFitCover)
                        .Radius({8})
                        .Border(1, p.line);
                  });
              if (b.Clicked()) view = i;
            });
          } else {
            ui::Column(ctx)
                .Gap(1)
                .MaxWidth(180)
                .Padding({6, 10})
                .Radius({6})
                .Border(1, failed ? p.danger : p.line)
                .Children([&] {
                  ui::Text(ctx, name).FontSize(12.5f).TextColor(p.ink).MaxLines(1);
                  if (item.size > 0) {
                    ui::Text(ctx, humanSize(item.size)).FontSize(11.5f).TextColor(p.ink3);
                  }
                });
          }
          if (item.id.empty() && !failed) spinner(ctx);
          // The order matters: the button is built only for a failed item that has a send function
          // to run again.
          if (failed && item.send && retryButton(ctx).Label(locales::AttachRetry(name)).Clicked()) {
            retryKey = item.key;
          }
          if (near && removeBadge(ctx)
                          .Label(locales::AttachRemove(name))
                          .Tooltip(locales::CommonRemove())
                          .Clicked()) {
            removeKey = item.key;
          }
        });
      }
    });
    auto line = [&](const std::string& text) {
      ui::Text(ctx, text).FontSize(12).TextColor(p.danger);
    };
    for (const attachItem& item : d->items) {
      if (!item.err.empty()) line(shownName(item) + ": " + sayM1Text(item.err));
    }
    if (!d->note.empty()) line(sayM1Text(d->note));
    if (std::string over = d->overLimitText(); !over.empty()) line(over);
  });

  // Indexes are turned into the viewer's list before any removal can shift them. With thumbnails
  // at items 0, 2 and 5 and a click on 5, the viewer opens at position 2.
  if (view) {
    std::vector<std::shared_ptr<sessionImage>> images;
    size_t at = 0;
    for (size_t i : withThumbs) {
      if (i == *view) at = images.size();
      images.push_back(std::make_shared<sessionImage>(
          sessionImage{.bitmap = d->items[i].thumb, .load = d->items[i].load}));
    }
    showImages(std::move(images), at);
  }
  if (retryKey != 0) {
    if (attachItem* item = d->find(retryKey)) upload(d, retryKey, item->send);
  }
  // Comes last because it erases from the items that the two steps above look up.
  if (removeKey != 0) d->remove(removeKey);
}

// Clears what was sent and leaves what came later: text changed since then stays, as do items not
// listed. Items are erased directly and not through remove(), so the stored files of a session
// draft stay on disk for the message.
void App::sentFrom(const std::string& draftID, std::string& text, const std::string& sentText,
                   const std::vector<std::string>& sentIDs) {
  if (base::TrimSpace(text) == base::TrimSpace(sentText)) text.clear();
  std::shared_ptr<attachDraft> d = attachFor(draftID);
  std::erase_if(d->items, [&](const attachItem& i) {
    return !i.id.empty() && std::find(sentIDs.begin(), sentIDs.end(), i.id) != sentIDs.end();
  });
  d->note.clear();
}

}  // namespace kuvo::mac
