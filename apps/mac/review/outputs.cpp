// The Outputs page: the files tasks made, previewed with Quick Look, opened,
// revealed or dragged out; one that is not on this Mac is copied into the
// output cache first. A task's timeline button opens the page for that task.

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/outputs_fetch.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/system/shell.h"
#include "orvo/transfer/data.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Draws the list of outputs and carries a click on a row through to an action on a real file.
// outputsPane filters the snapshot's list by outputs.task and builds rows with outputRow, whose
// clicks go to withOutput. That runs the action at once on a present file. Otherwise it starts a
// background fetchOutput, then hands the copy's path to outputAction through uiUpdate. The
// outputsView methods prefer a callback when one is set, which lets tests replace the system
// calls. The fields outputs.fetching and outputsErr carry progress and failure back to the pane.
base::Error outputsView::quickLook(const std::string& path) const {
  if (look) return look(path);
  base::Command preview{.Path = "/usr/bin/qlmanage", .Args = {"-p", path}};
  base::Result<std::unique_ptr<base::Process>> started =
      base::Process::Start(base::Background(), std::move(preview));
  // The two types read in opposite ways: a base::Result is true on success, while a base::Error is
  // true when it holds a failure. An empty Error therefore means that the preview started, not
  // that it has finished.
  return started ? base::Error() : started.error();
}

base::Error outputsView::openPath(const std::string& path) const {
  if (open) return open(path);
  base::Result<void> opened = orvo::App().Shell().OpenPath(path);
  return opened ? base::Error() : opened.error();
}

void outputsView::showInFinder(const std::string& path) const {
  if (reveal) return reveal(path);
  orvo::App().Shell().ShowItemInFolder(path);
}

// Asked on each drawing of a row that is not missing and again on a click, so a file that appears
// or vanishes in between is noticed. Without the callback it costs a file status call.
bool outputsView::isHere(const zibapi::Output& output) const {
  return here ? here(output) : outputHere(output);
}

base::Result<std::string> outputsView::cacheRoot() const {
  if (!cache.empty()) return cache;
  return outputCacheRoot();
}

// Runs to completion before it returns, so the caller can read the unpacked folder right after.
base::Result<void> dittoUnzip(const base::Context& ctx, const std::string& zip,
                              const std::string& into) {
  base::Command unpack{.Path = "/usr/bin/ditto", .Args = {"-x", "-k", zip, into}};
  unpack.Stdout = base::Output::Capture();
  // Both streams go into one captured text, so the error below can quote what ditto printed on
  // either.
  unpack.Stderr = base::Output::SameAsStdout();
  base::Result<base::ProcessResult> ran = base::Run(ctx, std::move(unpack));
  if (!ran) return base::Fail(ran.error());
  // The check above catches a run that gave no result; this one catches a run that ended in
  // failure.
  if (base::Error err = ran->Err()) {
    return base::Fail(base::Errorf("{} {}", err.Message(), ran->Stdout));
  }
  return {};
}

// Joins up to three parts. The time is left out when relativeText gives nothing, and the task part
// is always there, so the line is never empty.
std::string outputLine(const zibapi::Output& output, base::TimePoint now) {
  std::vector<std::string> parts;
  if (std::string when = relativeText(output.At, now); !when.empty()) parts.push_back(when);
  // The order matters: a missing output says so even when its size is known, and a folder never
  // shows a size. A file of unknown size adds no part here.
  if (output.Missing) {
    parts.push_back(locales::OutputsMissing());
  } else if (output.Folder) {
    parts.push_back(locales::OutputsFolder());
  } else if (output.Size) {
    parts.push_back(humanSize(*output.Size));
  }
  parts.push_back("#" + std::to_string(output.Task) + " " + output.Title);
  std::string line;
  // The separator goes in only once the line has text, so the parts "5 B" and "#3 Report" give "5
  // B · #3 Report" with nothing in front.
  for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

// Rebuilds the page from the snapshot on each call. The filter runs first because the heading, the
// empty state and the list all depend on its result.
void App::outputsPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  const palette& p = colors(ctx);
  // The rows point into the view's list, which the list's row builder keeps.
  auto shownRefs = std::make_shared<std::vector<const zibapi::Output*>>();
  // Outputs can be null, which leaves the shown list empty, as a filter without matches does.
  if (view.Outputs) {
    for (const zibapi::Output& output : *view.Outputs) {
      if (outputs.task == 0 || output.Task == outputs.task) shownRefs->push_back(&output);
    }
  }
  const std::vector<const zibapi::Output*>& shown = *shownRefs;
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::OutputsTitle(), locales::OutputsSubtitle());
    if (outputs.task != 0) {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        std::string label = locales::OutputsTask(outputs.task);
        // The title is borrowed from the task's first output; with nothing shown the label has
        // just the task number.
        if (!shown.empty()) label += " " + shown.front()->Title;
        ui::Text(ctx, label).FontSize(13).TextColor(p.ink2).SingleLine().Shrink(1);
        if (accentTextButton(ctx, locales::OutputsShowAll()).Clicked()) outputs.task = 0;
        if (accentTextButton(ctx, locales::OutputsOpenTask()).Clicked()) selectTask(outputs.task);
      });
    }
    if (!view.OutputsErr.empty()) ui::Text(ctx, view.OutputsErr).FontSize(13).TextColor(p.danger);
    if (!outputs.fetching.empty()) {
      ui::Text(ctx, locales::OutputsGetting(outputs.fetching)).FontSize(13).TextColor(p.ink2);
    }
    if (!outputsErr.empty()) {
      ui::Text(ctx, displayText(outputsErr)).FontSize(13).TextColor(p.danger).Selectable();
    }
    if (shown.empty()) {
      navGroup(ctx, [&] {
        // Until the outputs are ready the box stays blank, so that a list still loading is not
        // reported as empty.
        if (!view.OutputsReady) return;
        ui::Text(ctx, locales::OutputsEmpty()).FontSize(13).TextColor(p.ink2).Padding({10, 12});
      });
      return;
    }
    // A long history of outputs: the list builds only the rows in view, each
    // drawing its slice of the group box.
    outputsList.Key = [shownRefs](int i) {
      const zibapi::Output& o = *(*shownRefs)[static_cast<size_t>(i)];
      return ui::Key("output:" + o.Ref + ":" + std::to_string(o.Task));
    };
    ui::List(ctx, &outputsList, static_cast<int>(shown.size()),
             {[this, shownRefs, kept = view.Outputs](const ui::ListRow& r) {
               const size_t i = static_cast<size_t>(r.Index);
               // An index past the end is ignored, so a builder asked for a row it does not have
               // draws nothing.
               if (kept == nullptr || i >= shownRefs->size()) return;
               navBoxSlice(*r.Context, i == 0, i + 1 == shownRefs->size(), i > 0,
                           [&] { outputRow(*r.Context, *(*shownRefs)[i]); });
             }})
        .Grow(1)
        .FillWidth();
  });
}

// Draws one row: a wide preview button, then the open and Finder buttons beside it. The outer row
// carries the key, so its state follows the output and not its position in the list.
void App::outputRow(const ui::Context& ctx, const zibapi::Output& output) {
  const palette& p = colors(ctx);
  ui::Context keyed = ctx;
  keyed.Key("output:" + output.Ref + ":" + std::to_string(output.Task));
  ui::Row(keyed)
      .FillWidth()
      .Gap(10)
      .AlignItems(ui::kAlignCenter)
      .Padding({0, 12, 0, 0})
      .Children([&] {
        ui::Element preview = ui::ButtonBase(ctx).Grow(1).Shrink(1).Padding({10, 12});
        preview.Label(locales::OutputsPreview(output.Name)).Disabled(output.Missing);
        if (!output.Missing) {
          // Dragging needs a file that exists now, so an output still to be fetched gets no drag
          // data. If FileData fails, the row just cannot be dragged.
          if (outputs.isHere(output)) {
            if (base::Result<orvo::transfer::Data> data = orvo::transfer::FileData({output.Path})) {
              preview.DragData(*data);
            }
          }
          if (preview.Hovered()) preview.Background(p.card2);
        }
        preview.Children([&] {
          ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Grow(1).Children([&] {
            navIcon(ctx, output.Folder ? icons().folder : icons().book, /*accent=*/false);
            ui::Column(ctx).Gap(3).Grow(1).Shrink(1).Children([&] {
              ui::Text(ctx, output.Name)
                  .FontSize(14)
                  .TextColor(output.Missing ? p.ink3 : p.ink)
                  .SingleLine();
              ui::Text(ctx, outputLine(output, relativeNow(output.At)))
                  .FontSize(12.5f)
                  .TextColor(p.ink3)
                  .SingleLine();
            });
          });
        });
        if (preview.Clicked()) {
          // withOutput decides whether the path given to the action is the original or the cached
          // copy, so the three buttons share one route.
          withOutput(output, [this](const std::string& path) { return outputs.quickLook(path); });
        }
        if (output.Missing) return;
        if (quietButton(ctx, locales::OutputsOpen())
                .Label(locales::OutputsOpenFile(output.Name))
                .Clicked()) {
          withOutput(output, [this](const std::string& path) { return outputs.openPath(path); });
        }
        if (quietButton(ctx, locales::OutputsFinder())
                .Label(locales::OutputsShowFile(output.Name))
                .Clicked()) {
          withOutput(output, [this](const std::string& path) {
            outputs.showInFinder(path);
            // showInFinder reports no result, so this action always counts as a success.
            return base::Error();
          });
        }
      });
}

void App::reportOutputs(const ui::Context& ctx, int64_t taskID,
                        const zibapi::TaskTimelineEntry& entry) {
  if (entry.Outputs <= 0) return;
  const palette& p = colors(ctx);
  ui::Element button = ui::ButtonBase(ctx)
                           .AlignSelf(ui::kAlignStart)
                           .Label(locales::OutputsShowCount(entry.Outputs))
                           .Padding({6, 10})
                           .Radius({6})
                           .Border(1, p.line);
  if (button.Hovered()) button.Background(p.card2);
  button.Children([&] {
    ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Icon(ctx, &icons().folder).FontSize(13).TextColor(p.accent);
      ui::Text(ctx, locales::OutputsCount(entry.Outputs))
          .FontSize(12.5f)
          .TextColor(p.accent)
          .Unselectable();
    });
  });
  if (button.Clicked()) showOutputs(taskID);
}

// The filter is set before the page is selected, so the page is already narrowed to the task when
// it is first drawn.
void App::showOutputs(int64_t taskID) {
  outputs.task = taskID;
  selectReview("review:outputs");
}

// A present output is handled before the fetching test, so it opens even while another one is
// being copied. For an absent one, a click is dropped while fetching holds a name.
void App::withOutput(const zibapi::Output& output, outputDo action) {
  if (outputs.isHere(output)) return outputAction(action, output.Path);
  if (!outputs.fetching.empty()) return;
  // Set before the work is started, so that a second click already finds it.
  outputs.fetching = output.Name;
  outputsErr.clear();
  // The output and the view are captured by value, because the row's reference may be gone before
  // the work ends and the page may change outputs meanwhile.
  run([this, output, view = outputs, action = std::move(action)] {
    base::Result<std::string> copy = fetchOutput(context(), output, view);
    uiUpdate([this, copy, action] {
      // Cleared ahead of the outcome check; left set after a failure, it would block later
      // fetches.
      outputs.fetching.clear();
      if (!copy) {
        outputsErr = deferredText("outputsGetFailed", {{"detail", copy.error().Message()}});
        return;
      }
      outputAction(action, *copy);
    });
  });
}

// Drops the previous error first, so a success also removes an old message from the page.
void App::outputAction(const outputDo& action, const std::string& path) {
  outputsErr.clear();
  if (base::Error err = action(path)) {
    outputsErr = deferredText("outputsOpenFailed", {{"name", err.Message()}});
  }
}

// Works from the copied view, not from the outputs member, and so sees the settings as they were
// at the click. It blocks until the copy is complete.
base::Result<std::string> App::fetchOutput(const base::Context& ctx, const zibapi::Output& output,
                                           const outputsView& view) {
  base::Result<std::string> root = view.cacheRoot();
  if (!root) return base::Fail(root.error());
  outputFetch fetch = view.fetch;
  // With no replacement set, the chunks come from the state model.
  if (!fetch) {
    fetch = [this](const base::Context& c, std::string_view ref, const zibapi::ChunkWriter& write) {
      return state->FetchOutput(c, ref, write);
    };
  }
  return fetchOutputCopy(ctx, output, *root, fetch, dittoUnzip);
}

}  // namespace kuvo::mac
