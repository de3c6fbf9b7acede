#pragma once

// The review pages and research: to-dos, the work records and their search,
// projects, research reports and the replies of saving, taking down and
// publishing them. Keys and rules as in records_tasks.h.
//
// A ResearchReport in a list has no body; its Body is then empty and is not
// written.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct Todo {
  int64_t ID = 0;
  std::string Title;
  std::string Detail;
  std::string Origin;  // where it came from; the pages group by it
  int64_t CreatedAt = 0;
  int64_t UpdatedAt = 0;
  int64_t ClosedAt = 0;  // 0 while open
  std::string CloseNote;
};

struct TodoList {
  std::optional<std::vector<Todo>> Items;  // open and closed
  // Optional review pages offered: "outputs", "research", "github", "toolkit".
  std::optional<std::vector<std::string>> Pages;
};

struct ReviewInfo {
  std::optional<std::vector<std::string>> Machines;  // whose work records are gathered
  std::string At;                                    // when they were last gathered, as text
};

struct ReviewHit {
  std::string Source;  // the work record the match is in
  std::string Date;    // as text
  std::string Header;  // the heading above the match
  int64_t Line = 0;
  std::string Snippet;
};

struct ReviewSearch {
  std::optional<std::vector<ReviewHit>> Hits;
  int64_t Total = 0;  // matches in all; may exceed the hits sent
};

// Also the body of saving a project, without the two times.
struct Project {
  std::string Path;  // its key
  std::string Name;
  std::string Summary;
  std::string Resources;
  int64_t CreatedAt = 0;
  int64_t UpdatedAt = 0;
};

struct ResearchReport {
  std::string Slug;  // its key in paths
  std::string Title;
  std::string Question;
  std::string Status;        // "published" when published; otherwise the engine's state
  std::string Created;       // as text
  std::string Published;     // as text
  std::string Tweet;         // a short post text
  std::string URL;           // where the published report can be read
  base::VersionedText Body;  // omitted when empty: markdown; left out of lists
};

struct ResearchSaved {
  ResearchReport Report;  // as saved
  bool Changed = false;   // the saved text differs from before
  bool Deployed = false;  // the published copy was updated too
  std::string Warning;
};

struct ResearchTakedown {
  bool OK = false;        // "ok": the engine did it; a reply without it is an error
  bool Deployed = false;  // the report had been published
  std::string Site;       // "unknown", "still-up", "cached" or empty
  std::string Expires;    // with "cached": RFC 3339 time until which a cache may serve it
  std::string Warning;
};

struct ResearchPublished {
  bool OK = false;    // "ok": the engine did it; a reply without it is an error
  bool Live = false;  // the report can already be read
  std::string Warning;
};

}  // namespace kuvo::zibapi
