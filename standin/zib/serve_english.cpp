// The engine's "english" plug-in, as our own stand-in: practice batches from a
// small committed set of items (or the world's own "english" member), the
// saved round, typing records, today's three sentences and totals, packs,
// course-building jobs that advance when a test says, and spoken audio as a
// short WAV (espeak-ng when it is installed, else a tone as long as the text).
// Everything it receives stays in the world's "english" member for tests to
// read back.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "base/process.h"
#include "standin/zib/english.h"
#include "standin/zib/english_items.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// Answers the calls below one plug-in prefix from a single JSON object in the engine's state,
// which is filled from a built-in default on first use. Handlers check the query or body, then
// read, change and build their reply within one edit, so the returned totals include what the call
// just wrote. Build jobs are created and retried over HTTP but move only when AdvanceEnglishBuilds
// or FailEnglishBuild is called; no clock drives them. Audio stands apart: it touches no state and
// makes its sound anew for each call.
constexpr std::string_view kPrefix = "/api/plugins/english";

// Returns a reference into the state, so changes made through it last, and it must not be kept
// beyond the edit. Anything but an object is replaced by the default, which has to be valid JSON
// because its parse result is taken without a check.
base::Json& englishWorld(StateEdit& edit) {
  base::Json& world = edit.Member("english", base::Json());
  if (!world.is_object()) world = base::ParseJSON(kEnglishWorld).value();
  return world;
}

// Splits at commas and drops empty parts: "a,,b," gives "a" and "b". The loop also runs with start
// equal to the size; there the comma is set to the end, nothing is added, and start moves past the
// size to finish.
std::vector<std::string> splitIDs(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) out.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// Gives a copy of the first match, or JSON null for an unknown id, which callers test with
// is_null() before using it.
base::Json itemByID(const base::Json& world, std::string_view id) {
  for (const base::Json& item : world["items"]) {
    if (item.value("id", "") == id) return item;
  }
  return nullptr;
}

Answer practice(EngineState& data, const Call& call) {
  // A missing limit means 5, but one that is not a number is refused instead of replaced.
  const std::optional<int64_t> limit = NumberOf(QueryValue(call, "limit").value_or("5"));
  if (!limit) return BadRequest();
  const std::optional<std::string> ids = QueryValue(call, "ids");
  const std::string pack = QueryValue(call, "pack").value_or("");
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    base::Json items = base::Json::array();
    // Asking by ids sets pack and limit aside. Items come back in the order asked for, a repeated
    // id gives its item again, and unknown ids are left out.
    if (ids) {
      for (const std::string& id : splitIDs(*ids)) {
        base::Json item = itemByID(world, id);
        if (!item.is_null()) items.push_back(item);
      }
    } else {
      for (const base::Json& item : world["items"]) {
        // The pack is tested before the limit, so only items of that pack use up the limit. A
        // limit of 0 or less stops at the first candidate and gives an empty list.
        if (!pack.empty() && item.value("pack", "") != pack) continue;
        if (static_cast<int64_t>(items.size()) >= *limit) break;
        items.push_back(item);
      }
    }
    reply = {{"version", world["version"]}, {"items", items}, {"today", world["today"]}};
  });
  return JSONAnswer(reply);
}

Answer sessionGet(EngineState& data) {
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    reply = {
        {"version", world["version"]}, {"session", world["session"]}, {"today", world["today"]}};
  });
  return JSONAnswer(reply);
}

Answer sessionPost(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  base::Json reply = base::Json::object();
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    // Finishing a round clears the saved one, counts the notice and returns the totals. Any other
    // post replaces the saved round with the whole body and is answered with an empty object.
    if (body->value("done", false)) {
      world["session"] = nullptr;
      world["doneNotices"] = world.value("doneNotices", int64_t{0}) + 1;
      reply["today"] = world["today"];
    } else {
      world["session"] = *body;
    }
  });
  return JSONAnswer(reply);
}

Answer typing(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("id", "").empty() || body->value("completionID", "").empty()) {
    return BadRequest();
  }
  // Read before the edit: seconds of another type refuse the record, which
  // must not have been kept and counted first (its resending would then count
  // as seen).
  const int64_t seconds = body->value("seconds", int64_t{0});
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    base::Json& records = world["typing"];
    if (!records.is_array()) records = base::Json::array();
    bool seen = false;
    // The completionID decides, not the item's id, so typing the same sentence again under a new
    // completionID counts again.
    for (const base::Json& r : records) seen = seen || r["completionID"] == (*body)["completionID"];
    if (!seen) {
      // A record sent again with its id counts once.
      records.push_back(*body);
      base::Json& today = world["today"];
      today["typed"] = today.value("typed", int64_t{0}) + 1;
      today["seconds"] = today.value("seconds", int64_t{0}) + seconds;
    }
    // A resent record gets the normal reply with unchanged totals: 12 seconds sent twice raise
    // "typed" by 1 and "seconds" by 12 in all.
    reply = {{"today", world["today"]}};
  });
  return JSONAnswer(reply);
}

Answer todayGet(EngineState& data) {
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    const base::Json& three = world["three"];
    base::Json items = base::Json::array();
    // The day's entry holds only ids; the sentences are looked up among the items at each call. An
    // id with no item is skipped, so fewer may come back than are listed.
    for (const base::Json& id : three["ids"]) {
      base::Json item = itemByID(world, id.get<std::string>());
      if (!item.is_null()) items.push_back(item);
    }
    reply = {{"date", three["date"]}, {"done", three.value("done", false)}, {"items", items}};
  });
  return JSONAnswer(reply);
}

Answer todayPost(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    base::Json& posts = world["todayPosts"];
    if (!posts.is_array()) posts = base::Json::array();
    posts.push_back(*body);
    world["three"]["done"] = true;
    base::Json& today = world["today"];
    // Three posted ids raise "typed" by 3. A body without "ids" adds 0, because the lookup yields
    // null and null has size 0.
    today["typed"] = today.value("typed", int64_t{0}) + static_cast<int64_t>((*body)["ids"].size());
    reply = {{"today", today}};
  });
  return JSONAnswer(reply);
}

// Only records the request for tests to read; no sound is made ahead of time.
Answer prepare(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  data.Edit([&](StateEdit& edit) {
    base::Json& prepared = englishWorld(edit)["prepared"];
    if (!prepared.is_array()) prepared = base::Json::array();
    prepared.push_back(*body);
  });
  return JSONAnswer(base::Json::object());
}

Answer packs(EngineState& data) {
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    reply = {{"packs", world["packs"]}, {"allTitle", world["allTitle"]}};
  });
  return JSONAnswer(reply);
}

Answer buildList(EngineState& data) {
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    base::Json& jobs = englishWorld(edit)["builds"];
    // Turns a missing list into an empty one, so that "jobs" in the reply is an array even before
    // the first build.
    if (!jobs.is_array()) jobs = base::Json::array();
    reply = {{"jobs", jobs}};
  });
  return JSONAnswer(reply);
}

Answer buildCreate(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !body->contains("kind") || !body->contains("value")) return BadRequest();
  base::Json job;
  data.Edit([&](StateEdit& edit) {
    base::Json& jobs = englishWorld(edit)["builds"];
    if (!jobs.is_array()) jobs = base::Json::array();
    // Numbers come from the length of the list, so with two jobs present the next is "job-3" with
    // pack "built-3". They stay unique only while no job is removed from the list.
    const size_t n = jobs.size() + 1;
    // The pack's id is known from the start, though the pack itself is listed only once the job is
    // done. The whole request is kept because AdvanceEnglishBuilds later reads its "count".
    job = {{"id", fmt::format("job-{}", n)},
           {"packId", fmt::format("built-{}", n)},
           {"title", ""},
           {"kind", body->value("kind", "")},
           {"state", "queued"},
           {"done", 0},
           {"total", 0},
           {"error", ""},
           {"request", *body}};
    jobs.push_back(job);
  });
  return JSONAnswer(job, 202);
}

Answer buildRetry(EngineState& data, const Call& call) {
  const std::string id = call.params.at(0);
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    // A missing "builds" is null here and has nothing to loop over, so the 404 set above stands.
    for (base::Json& job : englishWorld(edit)["builds"]) {
      if (job.value("id", "") != id) continue;
      // Puts the job back at the first step. The old progress numbers may stay, since "done" and
      // "total" are set afresh when the job reaches "filling".
      job["state"] = "queued";
      job["error"] = "";
      answer = JSONAnswer(base::Json::object());
    }
  });
  return answer;
}

// The speeds espeak-ng speaks, 80 to 450 words a minute, as rates of its
// usual 175; the tone keeps to them too, so that a rate near zero cannot ask
// for a body of gigabytes.
constexpr double kSlowestSpeed = 80.0 / 175;
constexpr double kFastestSpeed = 450.0 / 175;

// Speech as a WAV: espeak-ng when it is installed, else a tone as long as
// the text (60 ms a character) at 22,050 frames a second.
std::string speech(std::string_view text, std::string_view rate) {
  double speed = 1;
  // std::stod throws on text without a leading number and on values out of range; both mean normal
  // speed. It reads only the leading number, so "1.5x" counts as 1.5.
  try {
    speed = std::stod(std::string(rate));
  } catch (...) {
    speed = 1;
  }
  // Must come before the clamp: a NaN would pass through it unchanged, and zero or a negative rate
  // would become the slowest speed instead of the normal one.
  if (speed <= 0 || !std::isfinite(speed)) speed = 1;
  speed = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
  // The "--" ends the options, so a text that begins with a dash is spoken and not read as a flag.
  base::Command cmd{.Path = "espeak-ng",
                    .Args = {"--stdout", "-s", std::to_string(static_cast<int>(175 * speed)), "--",
                             std::string(text)}};
  cmd.Stdout = base::Output::Capture();
  // A plain WAV header takes 44 bytes, so output no longer than that holds no sound. This case, a
  // program that cannot be run and a failed run all go on to the tone.
  if (base::Result<base::ProcessResult> run = base::Run(base::Background(), std::move(cmd));
      run && !run->Err() && run->Stdout.size() > 44) {
    return run->Stdout;
  }
  const int rateHz = 22050;
  // Ten bytes of text at speed 1 give about 13,230 frames, or 0.6 seconds; at speed 2, half of
  // that. The length is in bytes, so a letter of two bytes in UTF-8 counts twice.
  const auto frames = static_cast<size_t>(
      rateHz * 0.06 * static_cast<double>(std::max<size_t>(text.size(), 1)) / speed);
  std::string data;
  for (size_t i = 0; i < frames; ++i) {
    // A 440 Hz sine at 0.3 of full scale peaks near 9,830, well inside the 16-bit range it is cast
    // to.
    const double v = 0.3 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rateHz);
    const auto s = static_cast<int16_t>(std::lround(v * 32767));
    // WAV samples are stored low byte first. Shifting the bytes out gives that order whatever the
    // machine's own; le32 and le16 do the same for the header.
    data.push_back(static_cast<char>(s & 0xff));
    data.push_back(static_cast<char>((s >> 8) & 0xff));
  }
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
  };
  auto le16 = [](uint16_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
  };
  // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44 plus the data. The format
  // block says PCM, one channel, and two bytes a frame, so the byte rate is twice the frame rate.
  // Changing the sample width or channels above means changing these fields too.
  return "RIFF" + le32(static_cast<uint32_t>(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) +
         le16(1) + le32(rateHz) + le32(rateHz * 2) + le16(2) + le16(16) + "data" +
         le32(static_cast<uint32_t>(data.size())) + data;
}

// A missing text is refused like an empty one. The rate is passed on as text, because speech
// replaces a bad one with normal speed instead of refusing the call.
Answer audio(const Call& call) {
  const std::string text = QueryValue(call, "text").value_or("");
  if (text.empty()) return BadRequest();
  return Answer{.body = speech(text, QueryValue(call, "rate").value_or("1")),
                .contentType = "audio/mp4"};
}

std::string path(std::string_view below) { return fmt::format("{}{}", kPrefix, below); }

}  // namespace

// Moves each unfinished job one step per call. A job with count 7 needs five calls: "splitting",
// "filling" at 0 of 7, then 3, 6, and 7 with "done". Jobs that are done or failed match no branch
// and stay as they are.
void AdvanceEnglishBuilds(Engine& engine) {
  engine.Data().Edit([](StateEdit& edit) {
    base::Json& world = englishWorld(edit);
    for (base::Json& job : world["builds"]) {
      // The state is copied before it is changed, and one branch runs per job, so a job cannot
      // pass through two steps in a single call.
      const std::string state = job.value("state", "");
      if (state == "queued") {
        job["state"] = "splitting";
        job["title"] = fmt::format("Course {}", job.value("id", ""));
      } else if (state == "splitting") {
        const int64_t count = job["request"].value("count", int64_t{0});
        job["state"] = "filling";
        job["done"] = 0;
        // A count that is missing, zero or negative becomes 12, which keeps the total above zero.
        job["total"] = count > 0 ? count : 12;
      } else if (state == "filling") {
        const int64_t total = job.value("total", int64_t{0});
        // Three items are filled per call, capped at the total so that the last step cannot
        // overshoot: 6 of 7 becomes 7, not 9.
        const int64_t done = std::min(total, job.value("done", int64_t{0}) + 3);
        job["done"] = done;
        if (done < total) continue;
        job["state"] = "done";
        base::Json& packs = world["packs"];
        if (!packs.is_array()) packs = base::Json::array();
        packs.push_back(
            {{"id", job.value("packId", "")}, {"title", job.value("title", "")}, {"count", total}});
      }
    }
  });
}

// Fails the job whatever its state and keeps its progress numbers. AdvanceEnglishBuilds then
// passes it over until a retry queues it again and clears the code. An unknown id changes nothing.
void FailEnglishBuild(Engine& engine, std::string_view id, std::string_view code) {
  engine.Data().Edit([&](StateEdit& edit) {
    for (base::Json& job : englishWorld(edit)["builds"]) {
      if (job.value("id", "") != id) continue;
      job["state"] = "failed";
      job["error"] = code;
    }
  });
}

// The audio handler needs no state and captures nothing; the others hold a reference to the
// engine's state. In the retry route the braces stand for the job id, which buildRetry reads as
// its first parameter.
void ServeEnglish(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", path("/api/practice"),
               [&data](const Call& call) { return practice(data, call); });
  engine.Route("GET", path("/api/session"), [&data](const Call&) { return sessionGet(data); });
  engine.Route("POST", path("/api/session"),
               [&data](const Call& call) { return sessionPost(data, call); });
  engine.Route("POST", path("/api/typing"),
               [&data](const Call& call) { return typing(data, call); });
  engine.Route("GET", path("/api/today"), [&data](const Call&) { return todayGet(data); });
  engine.Route("POST", path("/api/today"),
               [&data](const Call& call) { return todayPost(data, call); });
  engine.Route("POST", path("/api/audio/prepare"),
               [&data](const Call& call) { return prepare(data, call); });
  engine.Route("GET", path("/api/audio"), [](const Call& call) { return audio(call); });
  engine.Route("GET", path("/api/packs"), [&data](const Call&) { return packs(data); });
  engine.Route("GET", path("/api/packs/build"), [&data](const Call&) { return buildList(data); });
  engine.Route("POST", path("/api/packs/build"),
               [&data](const Call& call) { return buildCreate(data, call); });
  engine.Route("POST", path("/api/packs/build/{}/retry"),
               [&data](const Call& call) { return buildRetry(data, call); });
}

}  // namespace standin::zib
