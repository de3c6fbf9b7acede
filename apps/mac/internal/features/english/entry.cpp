// Entry loading: the saved round with today's totals, today's three
// sentences and the sentence packs, fetched together, and the hold that keeps
// the loading text up until the entry screen is ready to show.

#include <future>

#include "apps/mac/internal/features/english/model.h"
#include "base/json.h"
#include "base/json_read.h"

namespace kuvo::features::english {

namespace {

constexpr base::Duration kHold = std::chrono::milliseconds(1500);

base::Result<TodayThree> decodeThree(const std::string& answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("english: today is not an object"));
  TodayThree three;
  if (auto r = base::Read(*doc, "date", three.date); !r) return base::Fail(r.error());
  if (auto r = base::Read(*doc, "done", three.done); !r) return base::Fail(r.error());
  if (const base::Json* items = base::Member(*doc, "items");
      items != nullptr && !items->is_null()) {
    if (!items->is_array()) return base::Fail(base::Errorf("english: items is not a list"));
    for (const base::Json& e : *items) {
      base::Result<Item> item = decodeItem(e);
      if (!item) return base::Fail(item.error());
      three.items.push_back(std::move(*item));
    }
  }
  return three;
}

struct sessionAnswer {
  int64_t version = 0;
  std::optional<english::Session> session;
  std::optional<english::Today> today;
};

base::Result<sessionAnswer> decodeSessionAnswer(const std::string& answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object())
    return base::Fail(base::Errorf("english: session answer is not an object"));
  sessionAnswer out;
  if (auto r = base::Read(*doc, "version", out.version); !r) return base::Fail(r.error());
  if (const base::Json* s = base::Member(*doc, "session"); s != nullptr && !s->is_null()) {
    if (!s->is_object()) return base::Fail(base::Errorf("english: session is not an object"));
    english::Session read;
    if (auto r = base::Read(*s, "mode", read.mode); !r) return base::Fail(r.error());
    if (auto r = base::Read(*s, "ids", read.ids); !r) return base::Fail(r.error());
    if (auto r = base::Read(*s, "index", read.index); !r) return base::Fail(r.error());
    out.session = std::move(read);
  }
  if (const base::Json* t = base::Member(*doc, "today"); t != nullptr && !t->is_null()) {
    base::Result<english::Today> today = decodeToday(*t);
    if (!today) return base::Fail(today.error());
    out.today = *today;
  }
  return out;
}

}  // namespace

base::Result<packList> decodePacks(const std::string& answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("english: packs is not an object"));
  packList out;
  if (auto r = base::Read(*doc, "allTitle", out.allTitle); !r) return base::Fail(r.error());
  if (const base::Json* packs = base::Member(*doc, "packs");
      packs != nullptr && !packs->is_null()) {
    if (!packs->is_array()) return base::Fail(base::Errorf("english: packs is not a list"));
    for (const base::Json& e : *packs) {
      if (!e.is_object()) return base::Fail(base::Errorf("english: pack is not an object"));
      Pack p;
      if (auto r = base::Read(e, "id", p.id); !r) return base::Fail(r.error());
      if (auto r = base::Read(e, "title", p.title); !r) return base::Fail(r.error());
      if (auto r = base::Read(e, "count", p.count); !r) return base::Fail(r.error());
      out.packs.push_back(std::move(p));
    }
  }
  return out;
}

void Model::LoadEntry() {
  loaded_ = true;
  enqueue([this] {
    auto get = [this](std::string path) {
      return std::async(std::launch::async, [this, path] { return fc_.Get(bg_, path); });
    };
    auto session = get("/api/session");
    auto three = get("/api/today");
    auto packs = get("/api/packs");
    fc_.Update(
        [this, s = session.get(), t = three.get(), p = packs.get()] { applyEntry(s, t, p); });
  });
}

void Model::applyEntry(const base::Result<std::string>& session,
                       const base::Result<std::string>& three,
                       const base::Result<std::string>& packs) {
  entryIn_ = true;
  // Only a list that arrived can show the chosen source is gone: a failed or
  // unreadable answer leaves the packs and the choice as they were.
  base::Result<packList> list = packs ? decodePacks(*packs) : base::Fail(packs.error());
  if (list) {
    Packs = std::move(list->packs);
    AllTitle = std::move(list->allTitle);
    const bool offered = std::any_of(Packs.begin(), Packs.end(),
                                     [&](const Pack& p) { return p.id == Settings.Source; });
    if (!Settings.Source.empty() && !offered) {
      english::Settings s = Settings;
      s.Source.clear();
      SetSettings(std::move(s));
    }
  }
  if (session) {
    if (base::Result<sessionAnswer> answer = decodeSessionAnswer(*session)) {
      if (answer->version > 1) {
        Phase = PhaseTooNew;
        return;
      }
      Session = answer->session;
      if (Session && Session->mode == "today") Session.reset();
      if (answer->today) Today = answer->today;
    }
  } else if (Phase == PhaseEntry) {
    Phase = PhaseFailed;
    Failure = session.error();
  }
  if (three) {
    if (base::Result<TodayThree> t = decodeThree(*three)) Three = std::move(*t);
  }
}

bool Model::EntryReady() {
  if (Phase == PhaseFailed || Phase == PhaseTooNew || entryShown_) return true;
  if (!entryIn_) return false;
  const bool held = holdUntil_ != base::TimePoint{} && clock_->Now() >= holdUntil_;
  if ((circleIn_ && buildsIn_) || held) {
    entryShown_ = true;
    return true;
  }
  return false;
}

void Model::hold() {
  if (holdUntil_ != base::TimePoint{}) return;
  holdUntil_ = clock_->Now() + kHold;
  after(kHold, [this] { fc_.Update([] {}); });
}

}  // namespace kuvo::features::english
