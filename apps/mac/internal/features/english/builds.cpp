// Course building: the engine writes a new pack of sentences from pasted
// English or a described scene. The model submits and retries builds, polls
// the job list every 3 s while the page is shown and reloads the pack list
// when a job is newly done; the page shows the new-course button with the
// job list on the entry screen and the full-page build panel.

#include <fmt/format.h>

#include <algorithm>

#include "apps/mac/internal/features/english/model.h"
#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/unicode_space.h"
#include "base/url.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;

namespace {

constexpr base::Duration kBuildPeriod = std::chrono::seconds(3);
// Counted in runes, not bytes, so Chinese text gets the same allowance as English.
constexpr int64_t kBuildLimit = 4000;
// Both ends are included. The labels of the count control in buildPanel spell out this range and
// must change with it.
constexpr int64_t kFewestSentences = 8, kMostSentences = 12;

std::string trimmedField(std::string_view s) { return std::string(base::TrimSpace(s)); }

// The first read that fails ends the job, and decodeBuildJobs passes the error on, so one bad job
// rejects the whole list.
base::Result<BuildJob> decodeBuildJob(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: build job is not an object"));
  BuildJob job;
  if (auto r = base::Read(v, "id", job.ID); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "packId", job.PackID); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "title", job.Title); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "kind", job.Kind); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "state", job.State); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "done", job.Done); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "total", job.Total); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "error", job.Error); !r) return base::Fail(r.error());
  return job;
}

}  // namespace

std::string buildRequest::JSON() const {
  base::Json j = {{"requestID", RequestID}, {"kind", Kind}, {"value", Value}};
  // Zero means no count was chosen, and the member is left out.
  if (Count != 0) j["count"] = Count;
  base::Result<std::string> text = base::EncodeJSON(j);
  return text ? *text : std::string("{}");
}

base::Result<std::vector<BuildJob>> decodeBuildJobs(std::string_view answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("english: job list is not an object"));
  std::vector<BuildJob> jobs;
  // A missing or null list means no jobs; any other value that is not a list is an error.
  if (const base::Json* list = base::Member(*doc, "jobs"); list != nullptr && !list->is_null()) {
    if (!list->is_array()) return base::Fail(base::Errorf("english: jobs is not a list"));
    for (const base::Json& e : *list) {
      base::Result<BuildJob> job = decodeBuildJob(e);
      if (!job) return base::Fail(job.error());
      jobs.push_back(std::move(*job));
    }
  }
  return jobs;
}

// A state not named here reads as preparing, so a new one from the engine still shows a line.
std::string BuildJob::Progress() const {
  const Texts& t = Current();
  if (State == "done") return t.BuildReady(Title);
  if (State == "failed") return buildError(Error);
  if (State == "queued") return t.BuildQueued;
  if (State == "filling") return t.BuildFilling(Done, Total);
  if (State == "splitting") return t.BuildSplitting;
  return t.BuildPreparing;
}

// Takes codes from three sources: a failed job, a failed call through buildCallCode, and the form
// checks in SubmitBuild. Unknown codes, "connection" among them, get the network text.
std::string buildError(std::string_view code) {
  const Texts& t = Current();
  if (code == "invalid") return t.BuildErrorInvalid;
  if (code == "too-long") return t.BuildErrorTooLong;
  if (code == "one-input") return t.BuildOneField;
  if (code == "ai-bad-output") return t.BuildErrorFormat;
  if (code == "ai-unavailable") return t.BuildErrorAI;
  return t.BuildErrorNetwork;
}

// Lets through only the four codes listed; any other engine code and any other kind of error
// become "connection".
std::string buildCallCode(const base::Error& err) {
  if (const zibapi::Error* api = base::As<zibapi::Error>(err)) {
    for (std::string_view code : {"ai-unavailable", "ai-bad-output", "too-long", "invalid"}) {
      if (api->Code == code) return std::string(code);
    }
  }
  return "connection";
}

// "packs" means the jobs arrived but the pack list did not load; any other code means the job list
// itself failed.
std::string Model::buildPollError() const {
  if (BuildPollError.empty()) return "";
  return BuildPollError == "packs" ? Current().BuildPacksFailed : Current().BuildPollFailed;
}

// Checks the form, then sends it as text or as a scene. A failed check sets BuildFailure and sends
// nothing.
void Model::SubmitBuild() {
  if (BuildSaving) return;
  // Forgets an earlier job retry before the checks, so that after a failed check the retry button
  // submits the form again.
  buildRetryID_.clear();
  const std::string text = trimmedField(BuildText), scene = trimmedField(BuildScene);
  if (!text.empty() && !scene.empty()) {
    BuildFailure = "one-input";
    return;
  }
  buildRequest r;
  if (!text.empty()) {
    r.Kind = "text";
    r.Value = text;
  } else {
    r.Kind = "scene";
    r.Value = scene;
    r.Count = BuildCount;
  }
  // With both fields empty the request falls to the scene branch with an empty value and is
  // refused here. The count matters only for a scene.
  if (r.Value.empty() ||
      (r.Kind == "scene" && (r.Count < kFewestSentences || r.Count > kMostSentences))) {
    BuildFailure = "invalid";
    return;
  }
  // Exactly 4000 runes pass; 4001 do not.
  if (runeCount(r.Value) > kBuildLimit) {
    BuildFailure = "too-long";
    return;
  }
  // The same content keeps its request id, so the engine can tell a resubmission.
  if (!buildPending_ || buildPending_->Kind != r.Kind || buildPending_->Value != r.Value ||
      buildPending_->Count != r.Count) {
    // The pending request outlives a failed call, so pressing retry with the same content sends
    // the same id; an edited field or count gets a new one.
    r.RequestID = completionID();
    buildPending_ = r;
  }
  // The empty retry id marks this as a form submission, which clears the form on success.
  sendBuild("/api/packs/build", buildPending_->JSON(), "");
}

void Model::RetryBuild(const std::string& job) {
  if (BuildSaving) return;
  // Escaping keeps the job id within one path segment.
  sendBuild("/api/packs/build/" + base::PathEscape(job) + "/retry", "{}", job);
}

// Shared by submissions and job retries; the post runs in a task and its result is applied in
// Update. One call runs at a time, guarded by BuildSaving.
void Model::sendBuild(const std::string& path, const std::string& body,
                      const std::string& retryID) {
  // Set before the task starts, so a second click is refused even before the post begins.
  BuildSaving = true;
  BuildFailure.clear();
  // Kept through a failure, so the retry button knows whether to repeat a job retry or the form.
  buildRetryID_ = retryID;
  fc_.Run([this, path, body, retryID, sent = buildPending_] {
    base::Result<std::string> answer = fc_.Post(bg_, path, body);
    base::Error err = answer ? base::Error{} : answer.error();
    fc_.Update([this, err, retryID, sent] {
      BuildSaving = false;
      if (err) {
        BuildFailure = buildCallCode(err);
        return;
      }
      // A job retry leaves the form and its pending request alone, as they may hold a different
      // course.
      if (retryID.empty()) {
        buildPending_.reset();
        // A field the user changed meanwhile is kept.
        if (sent && sent->Kind == "text" && trimmedField(BuildText) == sent->Value) {
          BuildText.clear();
        }
        if (sent && sent->Kind == "scene" && trimmedField(BuildScene) == sent->Value) {
          BuildScene.clear();
        }
      }
      // Shows the new state without waiting for the next tick. When a fetch is already under way
      // this does nothing.
      if (visible_) RefreshBuilds();
    });
  });
}

void Model::RefreshBuilds() {
  // One fetch at a time, so answers slower than the 3 s period do not pile up.
  if (buildFetching_) return;
  buildFetching_ = true;
  // The epoch ties the answer to this stretch of polling; stopBuilds raises it, and applyBuilds
  // then drops the answer.
  const int64_t epoch = buildEpoch_;
  const base::Context ctx = buildContext_ ? *buildContext_ : bg_;
  fc_.Run([this, ctx, epoch] {
    base::Result<std::string> answer = fc_.Get(ctx, "/api/packs/build");
    fc_.Update([this, ctx, epoch, answer = std::move(answer)] { applyBuilds(answer, ctx, epoch); });
  });
}

void Model::applyBuilds(const base::Result<std::string>& answer, const base::Context& ctx,
                        int64_t epoch) {
  // A late answer must not touch buildFetching_ either, since the flag may by now belong to a
  // newer fetch.
  if (epoch != buildEpoch_) return;
  buildsIn_ = true;
  buildFetching_ = false;
  if (!answer) {
    const zibapi::Error* api = base::As<zibapi::Error>(answer.error());
    // A 404 is taken to mean that the engine cannot build courses: the entry disappears and
    // polling stops.
    if (api != nullptr && api->Status == 404) {
      BuildSupported = false;
      BuildJobs.clear();
      BuildPollError.clear();
      stopBuilds();
      return;
    }
    // The last job list stays on screen beside the error, and the next tick tries again.
    BuildPollError = "progress";
    return;
  }
  base::Result<std::vector<BuildJob>> jobs = decodeBuildJobs(*answer);
  if (!jobs) {
    BuildPollError = "progress";
    return;
  }
  BuildSupported = true;
  BuildPollError.clear();
  BuildJobs = std::move(*jobs);
  for (const BuildJob& job : BuildJobs) {
    // The insert succeeds only the first time an id is seen, so a finished job asks for one
    // reload, not one per poll. Jobs already done at the first poll count as new too.
    if (job.State == "done" && buildSeen_.insert(job.ID).second) buildRefreshPacks_ = true;
  }
  // The flag is cleared only after the packs have loaded, so a failed reload is tried again at the
  // next successful poll.
  if (!buildRefreshPacks_) return;
  fc_.Run([this, ctx, epoch] {
    base::Result<std::string> packs = fc_.Get(ctx, "/api/packs");
    base::Result<packList> list =
        packs ? decodePacks(*packs) : base::Result<packList>(base::Fail(packs.error()));
    fc_.Update([this, epoch, list = std::move(list)] {
      // Checked again because polling may have stopped during this second fetch.
      if (epoch != buildEpoch_) return;
      if (!list) {
        BuildPollError = "packs";
        return;
      }
      Packs = list->packs;
      AllTitle = list->allTitle;
      buildRefreshPacks_ = false;
    });
  });
}

// Ends any earlier polling first, so there is never more than one ticker, then fetches at once
// instead of waiting for the first tick.
void Model::startBuilds() {
  stopBuilds();
  auto [ctx, cancel] = base::WithCancel(bg_);
  buildContext_ = ctx;
  std::function<void()> stopTicks =
      startTicker(*clock_, kBuildPeriod, [this, update = fc_.Update, ctx = ctx] {
        update([this, ctx] {
          // A tick may already be queued when polling stops; the ended context keeps it from
          // fetching.
          if (!ctx.Err()) RefreshBuilds();
        });
      });
  buildStop_ = [cancel = std::move(cancel), stopTicks = std::move(stopTicks)] {
    // Cancelled before the ticker stops, so a tick that slips in between finds the context ended.
    cancel();
    stopTicks();
  };
  RefreshBuilds();
}

void Model::stopBuilds() {
  ++buildEpoch_;
  // Answers from the old epoch return before clearing this flag, so without this line no later
  // refresh could start.
  buildFetching_ = false;
  // Emptied before the call, so the stop function runs once however often this is called.
  if (buildStop_) std::exchange(buildStop_, nullptr)();
}

void page::buildEntry(ui::Context& ctx, const features::Colors& c) {
  if (!m->BuildSupported) return;
  if (wide(ctx, "new-course", Current().BuildNew, false, c).Clicked()) buildOpen = true;
  buildJobs(ctx, c);
}

// Drawn on both the entry screen and the build panel: first a failed call with its retry, then a
// polling error, then the jobs.
void page::buildJobs(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  Model& model = *m;
  if (!model.BuildFailure.empty()) {
    note(ctx, buildError(model.BuildFailure), c);
    if (!model.BuildSaving && wide(ctx, "retry-build-submit", t.BuildRetry, false, c).Clicked()) {
      // An id here means the failed call was a retry of that job; otherwise the form is submitted
      // again.
      if (!model.buildRetryID().empty()) {
        model.RetryBuild(model.buildRetryID());
      } else {
        model.SubmitBuild();
      }
    }
  }
  if (!model.BuildPollError.empty()) note(ctx, model.buildPollError(), c);
  // Retry may replace the list within this frame's clicks; draw from a copy.
  const std::vector<BuildJob> jobs = model.BuildJobs;
  for (const BuildJob& job : jobs) {
    ctx.Key("build-" + job.ID);
    ui::Column(ctx).FillWidth().Gap(6).Children([&] {
      // The line for a finished job already contains its title.
      if (job.State != "done" && !job.Title.empty()) {
        ui::Text(ctx, job.Title).FontSize(14).TextColor(c.InkStrong);
      }
      ui::Text(ctx, job.Progress()).FontSize(13).TextColor(c.Ink2);
      if (job.State == "failed" && !model.BuildSaving &&
          wide(ctx, "retry", t.BuildRetry, false, c).Clicked()) {
        model.RetryBuild(job.ID);
      }
    });
  }
}

void page::buildPanel(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  Model& model = *m;
  ui::Row(ctx).FillWidth().Padding({12, 18}).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, t.BuildNew).FontSize(16).FontWeight(600).TextColor(c.InkStrong).Grow(1);
    ctx.Key("close-build");
    if (ui::Button(ctx, t.BuildClose).Clicked()) {
      buildOpen = false;
      focus = true;
    }
  });
  ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
    ui::Column(ctx).FillWidth().Padding({16, 18}).Gap(14).Children([&] {
      card(
          ctx,
          [&] {
            // Support can end while the panel is open, when a poll gets a 404.
            if (!model.BuildSupported) {
              note(ctx, t.BuildUnsupported, c);
              return;
            }
            ui::Text(ctx, t.BuildPastePlaceholder).FontSize(14).TextColor(c.Ink);
            ctx.Key("build-text");
            ui::TextArea(ctx, &model.BuildText)
                .Label(t.BuildPastePlaceholder)
                .Placeholder(t.BuildPastePlaceholder)
                .Lines(4, 8)
                .FillWidth()
                .FontSize(14)
                .TextColor(c.Ink)
                .Background(c.Card2)
                .Border(1, c.ButtonLine)
                .Radius({6})
                .Padding({8, 10});
            ui::Text(ctx, t.BuildSceneHint).FontSize(13).TextColor(c.Ink2);
            ctx.Key("build-scene");
            ui::TextInput(ctx, &model.BuildScene)
                .Label(t.BuildScenePlaceholder)
                .Placeholder(t.BuildSceneExample)
                .FillWidth()
                .FontSize(14)
                .TextColor(c.Ink)
                .Background(c.Card2)
                .Border(1, c.ButtonLine)
                .Radius({6})
                .Padding({8, 10});
            // Read after the two fields, which edit the model's strings directly.
            const bool text = !base::TrimSpace(model.BuildText).empty();
            const bool scene = !base::TrimSpace(model.BuildScene).empty();
            // Pasted text sends no count, so the choice is hidden once there is any.
            if (!text) {
              ui::Text(ctx, t.BuildCountLabel).FontSize(13).TextColor(c.Ink);
              // Turns the count into a position, 10 into 2; a count out of range is shown as the
              // nearest end.
              int index =
                  static_cast<int>(std::clamp(model.BuildCount, kFewestSentences, kMostSentences) -
                                   kFewestSentences);
              ctx.Key("build-count");
              if (ui::Segmented(ctx, &index, {"8", "9", "10", "11", "12"})
                      .Label(t.BuildCountLabel)
                      .FillWidth()
                      .Changed()) {
                model.BuildCount = index + kFewestSentences;
              }
            }
            // Warns while typing; SubmitBuild refuses the same case if the button is pressed
            // anyway.
            if (text && scene) note(ctx, t.BuildOneField, c);
            if (model.BuildSaving) {
              note(ctx, t.BuildSubmitting, c);
            } else if (wide(ctx, "submit-build", t.BuildGenerate, true, c).Clicked()) {
              model.SubmitBuild();
            }
          },
          c);
      buildJobs(ctx, c);
    });
  });
}

}  // namespace kuvo::features::english
