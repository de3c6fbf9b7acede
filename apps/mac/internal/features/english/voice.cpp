#include "apps/mac/internal/features/english/voice.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "base/filepath.h"
#include "base/files.h"
#include "base/process.h"
#include "base/url.h"

namespace kuvo::features::english {

namespace {

constexpr base::Duration kPause = std::chrono::milliseconds(800);

// "093015.123456789.m4a": the local time of day with nanoseconds.
std::string audioFileName(base::TimePoint now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(now));
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction = (now.time_since_epoch() % std::chrono::seconds(1)).count();
  return fmt::format("{:02}{:02}{:02}.{:09}.m4a", local.tm_hour, local.tm_min, local.tm_sec,
                     fraction < 0 ? fraction + 1000000000 : fraction);
}

}  // namespace

std::string Voice::requestPath(std::string_view text, std::string_view rate) {
  return fmt::format("/api/audio?text={}&rate={}", base::QueryEscape(text), rate);
}

base::Error systemPlayer(const base::Context& ctx, const std::string& path) {
  base::Command cmd{.Path = "/usr/bin/afplay", .Args = {path}};
  cmd.KillGrace = base::Duration::zero();
  base::Result<base::ProcessResult> run = base::Run(ctx, std::move(cmd));
  if (!run) return run.error();
  return run->Err();
}

Voice::Voice(getFunc get) : Voice(std::move(get), Options{}) {}

Voice::Voice(getFunc get, Options options) : get_(std::move(get)), opts_(std::move(options)) {
  if (!opts_.play) opts_.play = systemPlayer;
  if (!opts_.run) {
    opts_.run = [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); };
  }
  if (opts_.clock == nullptr) opts_.clock = &base::RealClock();
}

base::Result<std::string> Voice::file(const base::Context& ctx, std::string_view text,
                                      std::string_view rate) {
  const std::string request = requestPath(text, rate);
  std::string path;
  {
    std::lock_guard lock(mu_);
    if (auto it = files_.find(request); it != files_.end()) return it->second;
    if (dir_.empty()) {
      base::Result<std::string> made = base::MkdirTemp("", "kuvo-english-*");
      if (!made) return base::Fail(made.error());
      dir_ = *made;
    }
    // Two fetches in the same instant (a preload beside a reading, or a coarse
    // clock) must not share a file: the later name moves on by a nanosecond.
    base::TimePoint at = opts_.clock->Now();
    while (!names_.insert(audioFileName(at)).second) at += std::chrono::nanoseconds(1);
    path = base::filepath::Join({dir_, audioFileName(at)});
  }
  base::Result<std::string> bytes = get_(ctx, request);
  if (!bytes) return base::Fail(bytes.error());
  if (base::Result<void> wrote = base::WriteFile(path, *bytes, 0600); !wrote) {
    return base::Fail(wrote.error());
  }
  std::lock_guard lock(mu_);
  files_[request] = path;
  return path;
}

void Voice::Stop() {
  base::CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    ++session_;
    cancel = std::move(cancel_);
    cancel_ = nullptr;
    reading_ = false;
  }
  if (cancel) cancel();
}

void Voice::end(int64_t session) {
  base::CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    if (session_ != session) return;
    reading_ = false;
    cancel = std::move(cancel_);
    cancel_ = nullptr;
  }
  if (cancel) cancel();
}

bool Voice::Say(std::string_view text, std::string_view rate, int64_t times) {
  Stop();
  auto [ctx, cancel] = base::WithCancel(base::Background());
  int64_t session = 0;
  {
    std::lock_guard lock(mu_);
    cancel_ = cancel;
    reading_ = true;
    session = session_;
  }
  base::Result<std::string> path = file(ctx, text, rate);
  {
    std::lock_guard lock(mu_);
    failed_ = !path.has_value();
  }
  if (!path) {
    end(session);
    cancel();
    return false;
  }
  for (int64_t i = 0; i < std::max<int64_t>(times, 1); ++i) {
    if (i > 0 && opts_.clock->Sleep(ctx, kPause)) {
      end(session);
      return false;
    }
    if (ctx.Done()) {
      end(session);
      return false;
    }
    base::Error played = opts_.play(ctx, *path);
    if (played && ctx.Done()) {
      end(session);
      return false;
    }
    // Any other failure of the player is passed over: the next repetition follows.
  }
  const bool whole = !ctx.Done();
  end(session);
  cancel();
  return whole;
}

void Voice::Preload(std::string_view text, std::string_view rate) {
  opts_.run([this, text = std::string(text), rate = std::string(rate)] {
    (void)file(base::Background(), text, rate);  // a failed preload is fetched again when said
  });
}

bool Voice::Reading() {
  std::lock_guard lock(mu_);
  return reading_;
}

bool Voice::Failed() {
  std::lock_guard lock(mu_);
  return failed_;
}

}  // namespace kuvo::features::english
