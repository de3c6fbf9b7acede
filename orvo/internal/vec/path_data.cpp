/*
 * Reads path data one segment at a time: a loop takes the next command, or keeps the last one when
 * arguments follow directly, reads the arguments and hands the path's builders absolute points.
 * The scanner's position and the growing path live in the reader, while the loop remembers the
 * previous command and control points for smooth curves. A segment's arguments are read in full
 * before it is added, so an error leaves the path ending with the last whole segment.
 */
#include "orvo/internal/vec/path_data.h"

#include "base/ascii.h"
#include "orvo/internal/vec/scanner.h"

namespace orvo::vec {

namespace {

bool isCommand(char c) {
  switch (base::ToUpperASCII(c)) {
    case 'M':
    case 'L':
    case 'H':
    case 'V':
    case 'C':
    case 'S':
    case 'Q':
    case 'T':
    case 'A':
    case 'Z':
      return true;
    default:
      return false;
  }
}

int argumentCount(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    default:
      return 0;
  }
}

point reflect(point about, point p) { return {2 * about.x - p.x, 2 * about.y - p.y}; }

class reader {
 public:
  explicit reader(std::string_view text) : s_{text} {}

  path read(int64_t* stop) {
    int64_t at = run();
    if (stop) *stop = at;
    // Moves the path out, so a reader serves one read.
    return std::move(p_);
  }

 private:
  // Reads the arguments of one segment; arcs read their flags as single
  // characters, so "a1 1 0 00 10 10" has both flags and the end point.
  bool arguments(char upper, double* v, int64_t* failedAt) {
    int n = argumentCount(upper);
    for (int i = 0; i < n; ++i) {
      s_.skipSep();
      if (upper == 'A' && (i == 3 || i == 4)) {
        if (!s_.atEnd() && (s_.text[s_.pos] == '0' || s_.text[s_.pos] == '1')) {
          v[i] = s_.text[s_.pos++] - '0';
          continue;
        }
        *failedAt = static_cast<int64_t>(s_.pos);
        return false;
      }
      if (!s_.number(&v[i])) {
        *failedAt = static_cast<int64_t>(s_.pos);
        return false;
      }
    }
    return true;
  }

  int64_t run() {
    char cmd = 0;
    char prev = 0;
    // Both are absolute, and are reflected only when prev shows that the segment just before was a
    // curve of the same kind.
    point lastCubic, lastQuad;
    for (;;) {
      s_.skipSpace();
      if (s_.atEnd()) return -1;
      int64_t here = static_cast<int64_t>(s_.pos);
      char c = s_.text[s_.pos];
      if (isCommand(c)) {
        ++s_.pos;
        cmd = c;
      } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
        // Z takes no arguments, so repeating it would consume nothing and loop forever; a number
        // after it stops the reading instead.
        return here;
      }
      char upper = base::ToUpperASCII(cmd);
      if (p_.empty() && upper != 'M') return here;
      bool relative = cmd != upper;
      // Fixed before the segment is added, so every point of a relative curve is offset from the
      // segment's start, not from the point before it.
      point origin = relative ? p_.cur : point{};
      double v[7];
      int64_t failedAt = 0;
      if (!arguments(upper, v, &failedAt)) return failedAt;
      auto at = [&](int i) { return point{origin.x + v[i], origin.y + v[i + 1]}; };
      char prevUpper = base::ToUpperASCII(prev);
      switch (upper) {
        case 'M':
          p_.moveTo(at(0));
          // Pairs after a move are lines.
          cmd = relative ? 'l' : 'L';
          break;
        case 'L':
          p_.lineTo(at(0));
          break;
        case 'H':
          p_.lineTo({origin.x + v[0], p_.cur.y});
          break;
        case 'V':
          p_.lineTo({p_.cur.x, origin.y + v[0]});
          break;
        case 'C':
          lastCubic = at(2);
          p_.cubicTo(at(0), lastCubic, at(4));
          break;
        case 'S': {
          // With the last control at (5, 10) and the current point at (10, 10), the first control
          // is (15, 10).
          point first = prevUpper == 'C' || prevUpper == 'S' ? reflect(p_.cur, lastCubic) : p_.cur;
          lastCubic = at(0);
          p_.cubicTo(first, lastCubic, at(2));
          break;
        }
        case 'Q':
          lastQuad = at(0);
          p_.quadTo(lastQuad, at(2));
          break;
        case 'T':
          // The control is kept even when it is only the current point, since a further T reflects
          // it in turn.
          lastQuad = prevUpper == 'Q' || prevUpper == 'T' ? reflect(p_.cur, lastQuad) : p_.cur;
          p_.quadTo(lastQuad, at(0));
          break;
        case 'A':
          p_.arcTo(v[0], v[1], v[2], v[3] != 0, v[4] != 0, at(5));
          break;
        case 'Z':
          p_.close();
          break;
      }
      prev = upper == 'M' ? 'M' : cmd;
    }
  }

  scanner s_;
  path p_;
};

}  // namespace

path parsePathAt(std::string_view text, int64_t* stop) { return reader(text).read(stop); }

}  // namespace orvo::vec
