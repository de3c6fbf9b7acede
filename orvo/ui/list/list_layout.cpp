// The layout of a virtualised list: the rows built for this pass are
// measured, placed around the scroll anchor (or the row, offset or end a
// request asks for), rows the estimate missed are built late, the window is
// corrected against the list's ends, and the scroll offset the rows imply is
// handed back to the element's scroll state. Only the rows in the window
// (plus two each way and the few extra rows) are laid out.

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {

namespace {

// Most rows built in one frame, in the pass and late together.
constexpr size_t kMostRows = 4096;

// The laying out of one list container at one size.
class listLayout {
 public:
  listLayout(node& e, float w, float h) : e_(e), f_(*e.extra().list), s_(*f_.s), w_(w), h_(h) {}

  void run();

 private:
  double height(int row) { return s_.heights.height(row); }
  double top(int row) { return s_.heights.top(row, s_.gap); }
  // The bottom of the window's last row, by the running sum of the heights
  // as the rows are placed: where the list's foot meets the pane's, the
  // offset is what a column's would be, its content less its height.
  double bottom() { return yFirst_ + top(last_ + 1) - top(first_) - s_.gap; }
  // How far the running sum moves over row and its gap: the window grows
  // upwards by it, so that its first row stays where the sum puts it.
  // Past the running sum in float, that is the height and the gap.
  double extent(int row) {
    return row < s_.heights.run ? top(row + 1) - top(row) : height(row) + s_.gap;
  }
  void measure(size_t at);
  bool ensure(int row);
  void start();
  void fill();
  void move(double d) {
    yFirst_ += d;
    yLast_ += d;
  }
  void correct();
  void overscan();
  double glideToEnd(double content);
  node* pinHeader(int firstVisible);

  node& e_;
  listFrame& f_;
  ListState& s_;
  float w_, h_;
  float innerW_ = 0;
  double bottomInset_ = 0, viewBottom_ = 0;
  int first_ = 0, last_ = 0;
  double yFirst_ = 0, yLast_ = 0;  // tops of the window's first and last rows
};

void listLayout::measure(size_t at) {
  listRow& r = f_.rows[at];
  f_.at.set(r.i, at);
  s_.heights.set(r.i, heightAt(*r.e, innerW_, -1));
}

bool listLayout::ensure(int row) {
  if (f_.at.contains(row)) return true;
  if (f_.rows.size() >= kMostRows) return false;
  f_.buildLate(row);
  measure(f_.rows.size() - 1);
  return true;
}

void listLayout::start() {
  int n = f_.n;
  const listRequest& q = s_.req;
  if ((q.set && q.end) || (!q.set && s_.following)) {
    first_ = n - 1;
    ensure(first_);
    yFirst_ = h_ - bottomInset_ - (top(n) - top(first_) - s_.gap);
  } else if (q.set && q.offset) {
    std::tie(first_, yFirst_) = s_.anchorAt(q.y);
    if (q.hint) {
      first_ = std::clamp(q.row, 0, n - 1);
      yFirst_ = s_.padTop + top(first_) - q.y;
    }
    ensure(first_);
  } else if (q.set) {
    int row = std::clamp(q.row, 0, n - 1);
    first_ = row;
    ensure(row);
    double visibleTop = s_.border;
    if (s_.Header && !isHeader(s_, row)) {
      int header = headerAbove(s_, row, n);
      if (header >= 0 && ensure(header)) visibleTop = s_.border + height(header);
    }
    double topMargin = std::max(s_.padTop, visibleTop);
    double rowH = height(row);
    if (q.near) {
      double now = s_.padTop + top(row) - (top(s_.anchor) + s_.inset);
      if (now >= visibleTop && rowH <= viewBottom_ - visibleTop) {
        yFirst_ = now + rowH <= viewBottom_ ? now : h_ - bottomInset_ - rowH;
      } else {
        yFirst_ = topMargin;
      }
    } else if (q.align == kAlignCenter) {
      yFirst_ = (viewBottom_ + visibleTop - rowH) / 2;
    } else if (q.align == kAlignEnd) {
      yFirst_ = h_ - bottomInset_ - rowH;
    } else {
      yFirst_ = topMargin;
    }
  } else {
    first_ = s_.anchor;
    ensure(first_);
    yFirst_ = s_.padTop - s_.inset;
  }
  last_ = first_;
  yLast_ = yFirst_;
}

void listLayout::fill() {
  while (last_ < f_.n - 1 && yLast_ + height(last_) + s_.gap < viewBottom_ && ensure(last_ + 1)) {
    yLast_ += height(last_) + s_.gap;
    last_++;
  }
  while (first_ > 0 && yFirst_ > s_.border && ensure(first_ - 1)) {
    first_--;
    yFirst_ -= extent(first_);
  }
}

void listLayout::correct() {
  int n = f_.n;
  for (int round = 0; round < 4 && !(first_ == 0 && last_ == n - 1); round++) {
    double bottom = last_ == n - 1 ? this->bottom() + bottomInset_ : h_;
    if (bottom < h_) {
      move(h_ - bottom);
    } else if (first_ == 0 && yFirst_ > s_.padTop) {
      move(s_.padTop - yFirst_);
    } else {
      break;
    }
    fill();
  }
  if (!(first_ == 0 && last_ == n - 1)) return;
  double slack = yFirst_ - s_.padTop;
  double bottom = this->bottom() + bottomInset_;
  double content = top(n) + s_.padTop + bottomInset_ - s_.gap;
  if (content > h_) {
    if (slack > 0) {
      move(-slack);
    } else if (bottom < h_) {
      move(h_ - bottom);
    }
    return;
  }
  move(-slack);
  bottom -= slack;
  if (e_.justify == kAlignCenter) {
    move((h_ - bottom) / 2);
  } else if (e_.justify == kAlignEnd) {
    move(h_ - bottom);
  }
}

void listLayout::overscan() {
  for (int i = 0; i < 2 && last_ < f_.n - 1 && ensure(last_ + 1); i++) {
    yLast_ += height(last_) + s_.gap;
    last_++;
  }
  for (int i = 0; i < 2 && first_ > 0 && ensure(first_ - 1); i++) {
    first_--;
    yFirst_ -= extent(first_);
  }
}

// Rows appended while the list follows its end first appear where the old
// end was and slide up along FollowAnimation: the lag is the distance still
// to go, gliding to 0.
double listLayout::glideToEnd(double content) {
  engine& rt = *e_.c->rt;
  int n = f_.n;
  base::TimePoint now = rt.c.now;
  if (s_.FollowAnimation == nullptr || !s_.following || s_.req.set || last_ != n - 1 ||
      scrollJumps(rt)) {
    s_.followLag = restingChannel(0, now);
    s_.follow = s_.followWas = followMark{};
    return 0;
  }
  if (s_.followFrame == rt.frame) {
    s_.followLag = s_.followBase;
  } else {
    advance(s_.followLag, now);
    s_.followWas = s_.follow;
    s_.followBase = s_.followLag;
    s_.followFrame = rt.frame;
  }
  double v = h_;
  double c = content;
  bool fits = std::abs(v - c) < 0.5;
  bool hugs = fits;
  const followMark& old = s_.followWas;
  int oldRow = -1;
  if (old.seen && old.width == innerW_) {
    if (s_.Key) {
      oldRow = s_.find(old.key, old.row, n).first;
    } else if (old.row < n) {
      oldRow = old.row;
    }
  }
  if (oldRow >= 0) {
    double growth = top(n) - top(oldRow) - old.below;
    if (std::abs(growth) <= 0.5) growth = 0;
    double dv = v - old.height;
    bool consistent =
        (dv > 0.5 && dv <= c - old.height + 0.5) || (dv < -0.5 && dv >= c - old.height - 0.5);
    double m = old.hugs && consistent ? old.height : v;
    auto justified = [&](double offset) {
      if (offset < 0) return offset;
      if (e_.justify == kAlignCenter) return offset / 2;
      if (e_.justify == kAlignEnd) return offset;
      return 0.0;
    };
    double o = justified(m - (c - growth));
    double g = justified(v - c);
    if (std::abs(o - g) > 0.5) {
      s_.followLag.value = std::clamp(s_.followLag.value + (o - g), -v, v);
      retarget(s_.followLag, *s_.FollowAnimation, 0);
    }
    hugs = fits || (old.hugs && (growth != 0 || consistent));
  } else {
    s_.followLag = restingChannel(0, now);
  }
  s_.follow = followMark{.seen = true,
                         .row = n - 1,
                         .key = s_.Key ? s_.Key(n - 1) : ui::Key(),
                         .below = top(n) - top(n - 1),
                         .content = c,
                         .height = v,
                         .width = innerW_,
                         .hugs = hugs};
  if (s_.followLag.moving || s_.followLag.pending) rt.animating = true;
  double lag = s_.followLag.value;
  if (std::abs(lag) > 0.01) {
    move(lag);
    fill();
  }
  return lag;
}

// Keeps the header of the first visible row's section at the top edge until
// the next section's header pushes it out; the header placed, or none when
// it stays where the rows put it.
node* listLayout::pinHeader(int firstVisible) {
  int header = headerAbove(s_, firstVisible, f_.n);
  if (header < 0) return nullptr;
  auto rowOf = [&](int i) -> listRow* {
    for (listRow& r : f_.rows) {
      if (r.i == i) return &r;
    }
    return nullptr;
  };
  listRow* visible = rowOf(firstVisible);
  if (visible == nullptr) return nullptr;
  listRow* pinned = rowOf(header);
  if (pinned == nullptr) {
    if (!ensure(header)) return nullptr;
    pinned = &f_.rows.back();
    visible = rowOf(firstVisible);
    pinned->y = visible->y - (top(firstVisible) - top(header));
  }
  double y = std::max(pinned->y, s_.border);
  int lastBuilt = last_;
  for (int i = std::max(header, firstVisible) + 1; i <= lastBuilt; i++) {
    if (!isHeader(s_, i)) continue;
    if (listRow* next = rowOf(i); next != nullptr) y = std::min(y, next->y - height(header));
    break;
  }
  if (y == pinned->y) return nullptr;
  pinned->y = y;
  return pinned->e;
}

void listLayout::run() {
  engine& rt = *e_.c->rt;
  state& st = *e_.st;
  int n = f_.n;
  float padL = e_.pad[3] + e_.border[3];
  float padR = e_.pad[1] + e_.border[1];
  innerW_ = std::max(0.0f, w_ - padL - padR);
  if ((e_.flags & kFlagScrollX) != 0 && innerW_ <= e_.extra().rowWidth)
    innerW_ = e_.extra().rowWidth;
  if (f_.grid) {
    // The grid view lays out this many cells a row in the next build.
    float gapX = std::max(0.0f, e_.gapX);
    float cell = e_.extra().gridFit + gapX;
    int columns = cell > 0 ? std::max(1, static_cast<int>(std::floor((innerW_ + gapX) / cell))) : 1;
    if (columns != s_.columns) {
      s_.columns = columns;
      rt.animating = true;
    }
  }
  if (innerW_ != s_.width) {
    // Heights depend on the width: all of them are measured again.
    int count = s_.heights.n;
    s_.heights.resize(0);
    s_.heights.resize(count);
    s_.width = innerW_;
  }
  s_.gap = std::max(0.0f, e_.gapY);
  s_.padTop = e_.border[0] + e_.pad[0];
  s_.border = e_.border[0];
  bottomInset_ = e_.border[2] + e_.pad[2];
  viewBottom_ = h_ - e_.border[2];

  if (n == 0) {
    boxLayout(e_, /*final=*/true, innerW_, std::max(0.0f, h_ - padBorderY(e_)));
    e_.contentW = w_;
    e_.contentH = h_;
    if (rt.hooks.layoutAbsolute) rt.hooks.layoutAbsolute(e_);
    if (e_.extraSet) e_.moreExtra().scrollBase = 0;
    st.scrollY = 0;
    s_.remember(e_, 0, -1, /*end=*/true, 0, {});
    return;
  }

  for (size_t i = 0; i < f_.rows.size(); i++) measure(i);
  start();
  fill();
  correct();
  double content = std::max<double>(h_, top(n) + s_.padTop + bottomInset_ - s_.gap);
  double lag = glideToEnd(content);
  overscan();

  content = std::max<double>(h_, top(n) + s_.padTop + bottomInset_ - s_.gap);
  double offset = std::clamp(top(first_) + s_.padTop - yFirst_, 0.0, content - h_);

  // Tops: the window's rows follow each other by the running sum of their
  // heights; the extra rows sit where the estimate puts them.
  for (listRow& r : f_.rows) r.y = top(r.i) + s_.padTop - offset;
  listHeights& hs = s_.heights;
  const double sumFirst = hs.top(first_, 0);
  double sum = sumFirst;
  int firstVisible = -1, lastVisible = -1;
  double firstTop = 0;
  for (int i = first_; i <= last_; i++) {
    double y = yFirst_ + ((sum - sumFirst) + (i - first_) * s_.gap);
    if (auto at = f_.at.find(i); at != f_.at.end()) f_.rows[at->second].y = y;
    double bottom = y + height(i);
    if (bottom > s_.border && y < viewBottom_) {
      if (firstVisible < 0) {
        firstVisible = i;
        firstTop = y;
      }
      lastVisible = i;
    }
    sum = hs.after(i, sum);
  }
  if (firstVisible < 0) {
    firstVisible = first_;
    lastVisible = first_ - 1;
  } else {
    s_.inset = s_.padTop - firstTop;
  }
  node* pinned = s_.Header && lastVisible >= firstVisible ? pinHeader(firstVisible) : nullptr;

  // The rows in row order, then the absolutely placed children; anything
  // else the view put into the container is dropped.
  std::sort(f_.rows.begin(), f_.rows.end(),
            [](const listRow& a, const listRow& b) { return a.i < b.i; });
  f_.at.clear();
  std::vector<node*> absolute;
  for (node* c = e_.first; c != nullptr; c = c->next) {
    if (isAbsolute(*c) && !c->listRow) absolute.push_back(c);
  }
  e_.first = e_.last = nullptr;
  e_.nchild = 0;
  auto append = [&](node* c) {
    c->next = nullptr;
    if (e_.last == nullptr) {
      e_.first = c;
    } else {
      e_.last->next = c;
    }
    e_.last = c;
    e_.nchild++;
  };
  for (size_t i = 0; i < f_.rows.size(); i++) {
    f_.at.set(f_.rows[i].i, i);
    append(f_.rows[i].e);
  }
  for (node* c : absolute) append(c);
  if (rt.hooks.layoutAbsolute) rt.hooks.layoutAbsolute(e_);
  if (pinned != nullptr) pinned->flags |= kFlagAbsolute;
  for (listRow& r : f_.rows) {
    layoutBox(*r.e, innerW_, static_cast<float>(height(r.i)));
    r.e->x = padL;
    r.e->y = static_cast<float>(r.y);
  }

  e_.contentW = innerW_ + padL + padR;
  e_.contentH = content;
  e_.moreExtra().scrollBase = offset;
  st.scrollY = offset;
  if (ScrollState* track = st.track; track != nullptr) {
    track->X = static_cast<float>(st.scrollX);
    track->Y = static_cast<float>(offset);
  }
  bool end = last_ == n - 1 && bottom() + bottomInset_ - lag <= h_ + 0.5;
  s_.remember(e_, firstVisible, lastVisible, end, offset, f_.rows);
}

}  // namespace

void layoutList(node& e, float w, float h) { listLayout(e, w, h).run(); }

std::optional<float> relayoutList(node& e, node& child, double y) {
  listFrame* frame = e.extra().list;
  if (frame == nullptr || frame->rows.empty()) return std::nullopt;
  listFrame& f = *frame;
  ListState& s = *f.s;
  s.req = listRequest{.set = true, .offset = true, .y = y};
  for (const listRow& r : f.rows) {
    if (r.e == &child) {
      s.req.hint = true;
      s.req.row = r.i;
    }
  }
  layoutBox(e, e.w, e.h);
  return child.y;
}

}  // namespace orvo::ui
