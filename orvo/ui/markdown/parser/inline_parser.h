#pragma once

// The inline parser: turns the content text of one paragraph, heading or
// table cell into a flat list of Inline records, following CommonMark's
// inline rules plus strikethrough, extended autolinks, footnote references,
// math and the streaming heal. One belongs to each Document and serves every
// block in turn; its arrays keep their capacity between blocks. The working
// tree lives in `nodes` as index links. Private to the parser package.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "orvo/ui/markdown/parser/block.h"
#include "orvo/ui/markdown/parser/label_table.h"
#include "orvo/ui/markdown/parser/scanners.h"

namespace orvo::markdown::parser::detail {

std::string normalizeLabel(std::string_view label);

class InlineParser {
 public:
  struct inode {
    std::string_view text;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t parent = -1;
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t prev = -1;
    std::int32_t next = -1;
    std::int32_t link = -1;  // links and images: index of their target in `targets`
    InlineKind kind = InlineText;
    bool autolink = false;
    bool display = false;
    bool plain = false;
    bool bracketOpen = false;  // line breaks: a bracket was open when the parse passed it
  };
  struct delim {
    char c = 0;
    int n = 0;
    int orig = 0;
    int node = -1;
    int prev = -1;
    int next = -1;
    bool canOpen = false;
    bool canClose = false;
    int at = 0;
  };
  struct bracket {
    int node = -1;
    int prev = -1;
    int index = 0;
    bool image = false;
    bool bracketAfter = false;
  };
  struct opener {
    int at = 0;
    std::string closer;
  };
  struct healResult {
    std::string_view text;
    int visible = 0;
    bool stands = true;
  };

  // Parses block i of d; heal asks for the streaming heal. Returns the list
  // and the labels it looked up.
  std::pair<inlineResult, std::vector<std::string>> parse(Document& d, int i, bool heal);
  struct parsed {
    inlineResult list;
    std::vector<std::string> labels;
    settlePoint settle;  // in the content, and counted from the list's start
  };
  // Parses block i's content from `from` (a settle point of an earlier parse
  // of a content that began with the same bytes, whose heal context is
  // before; 0 for the whole content). The list holds the inlines from
  // `from` on, their Next counted from the list's own start.
  // wantSettle asks for the result's settle point (left empty otherwise:
  // finding it reads the text once more).
  parsed parseFrom(Document& d, int i, bool heal, const settlePoint& from, bool wantSettle);
  // Reads one link reference definition at the start of text and records it
  // in d at source offset at; returns the bytes consumed, 0 for none.
  int parseReference(Document& d, std::string_view text, int at);

  // inline_parser.cpp
  void run(std::string_view text);
  int newNode(const inode& node);
  void appendChild(int parent, int child);
  void unlink(int n);
  void insertAfter(int ref, int n);
  void insertBefore(int ref, int n);
  void addText(int a, int b);
  int addLiteral(std::string_view text, int a, int b);
  std::string_view keep(std::string_view text);

  // Working state.
  Document* d = nullptr;
  Extensions ext = 0;
  std::string_view s;
  int pos = 0;
  std::vector<inode> nodes;
  std::vector<delim> dl;
  int last = -1;
  std::vector<bracket> br;
  int lastB = -1;
  int linked = 0;
  // Per run length, where the last run of that length seen by a closing
  // search lies (-1 for none); once a search has reached the end of the
  // text, no run of a length lies after its entry. Entries only grow: a
  // search that stops at the first closer it finds has seen less than one
  // that went on before it.
  std::array<int, 1001> backticks = [] {
    std::array<int, 1001> none;
    none.fill(-1);
    return none;
  }();
  std::vector<int> backtickLengths;  // the lengths with an entry, cleared for the next text
  bool scannedBackticks = false;
  htmlMemo html;
  int noMath = -1;
  int noDollar = -1;
  int noParen = -1;
  int noBracket = -1;
  int openMath = -1;
  int openDollar = -1;
  int hide = -1;
  labelTable<std::monostate> labels;  // in order of first use
  // The first position of a construct that more text could still change (an
  // unclosed opener or bracket, a code span, math or HTML tag whose end was
  // not found, a link whose destination or label ran out); no settle point
  // lies after it.
  int barrier = 0;
  void unsettled(int at) { barrier = std::min(barrier, at); }
  // Where the text given ends: what heal adds after it is no text that came.
  int textEnd = INT_MAX;
  std::vector<delim> leftover;
  // Destinations and titles of the links and images of the run; kept beside
  // the nodes so that the many nodes that are not links stay small.
  struct target {
    std::string_view dest;
    std::string_view title;
  };
  std::vector<target> targets;
  int addTarget(std::string_view dest, std::string_view title);

 private:
  void parseInline();
  void parseString();
  void parseNewline();
  void parseBackslash();
  void parseBackticks();
  bool parseDollar();
  void parseAngle();
  void handleDelim(char c);
  void addBracket(bool image);
  void parseCloseBracket();
  void processEmphasis(int bottom, bool final);
  int insertEmph(int opener, int closer);
  int insertStrike(int opener, int closer);
  void removeDelim(int d);
  void joinTexts(int node);
  void skipLineStart();
  void recordLabel(std::string_view label);
  void forgetLabels();

  // inline_links.cpp
  bool spnl();
  int parseLinkLabel();
  bool parseLinkDestination(std::string_view* dest);
  bool parseLinkTitle(std::string_view* title);
  bool scanAutolink(int* end, bool* email);

  // autolinks.cpp
  bool wwwLink();
  bool urlLink();
  void emailLinks(int node);
  int splitEmails(int node);  // returns the last text node it left
  void addAutolink(int start, int end, std::string_view dest);
  // An autolink over [start, end) whose text child covers [textStart, textEnd).
  void addAutolinkSpanning(int start, int end, std::string_view dest, int textStart, int textEnd);

  // heal.cpp
  healResult heal(std::string_view text, const healContext& before);

  // lead: where the parsed text begins in the content; visible: its length
  // before heal added anything.
  parsed flatten(Document& d, int block, int lead, int visible, bool wantSettle);
  // The settle point of the parse just flattened, from the top-level node
  // that follows the last top-level line break, in the parsed text.
  void settle(parsed& out, std::string_view text, int lead, int at, std::size_t count,
              const healContext& before);

  std::deque<std::string> literals_;  // texts that are not slices of s
  std::string healed_;                // the text heal returned
  std::vector<int> order_;            // flatten: emitted nodes in pre-order
  std::vector<int> nextOf_;           // flatten: Next of each emitted node
  std::vector<int> listIndex_;        // flatten: list index of each node, -1 when not emitted
};

}  // namespace orvo::markdown::parser::detail
