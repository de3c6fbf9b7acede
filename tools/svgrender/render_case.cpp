/*
 * Turns manifest text into render cases and draws a case into a pixel buffer. The svgrender tool
 * and its golden test both go through this code, so a golden and its check are drawn alike.
 */
#include "tools/svgrender/render_case.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/color.h"

namespace kuvo::svgrender {

namespace {

// The whole text must be the number: "24px" is refused although from_chars has by then stored 24,
// so the output counts only after true.
template <class T>
bool parseValue(std::string_view s, T* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

base::Result<orvo::svg::Color> ParseColor(std::string_view hex) {
  std::optional<orvo::svg::Color> color;
  // Checking the length first limits the input to six or eight characters; "#ff0000" has seven and
  // is refused.
  if (hex.size() == 6 || hex.size() == 8) color = base::ParseHexRGBA(hex);
  if (!color) return base::Fail(base::Errorf("svgrender: bad colour {}", hex));
  return *color;
}

base::Result<std::vector<RenderCase>> ParseManifest(std::string_view text) {
  std::vector<RenderCase> cases;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // Skipped lines have already been counted, so the number in an error matches the line in the
    // file.
    if (f.empty() || f[0].starts_with('#')) continue;
    auto bad = [&] {
      return base::Fail(base::Errorf("svgrender: manifest line {}: {}", number, line));
    };
    if (f.size() != 8) return bad();
    RenderCase c;
    c.name = f[0];
    c.svg = f[1];
    // Removing the SVG name moves the later fields down by one: width is now f[1], height f[2],
    // colour f[3], angle f[4], box f[5] and stretch f[6].
    f.erase(f.begin() + 1);
    if (!parseValue(f[1], &c.width) || !parseValue(f[2], &c.height) || !parseValue(f[4], &c.angle))
      return bad();
    base::Result<orvo::svg::Color> color = ParseColor(f[3]);
    if (!color) return bad();
    c.color = *color;
    // A "-" leaves the box as RenderCase sets it; "20x10" is split at index 2 into 20 and 10.
    if (f[5] != "-") {
      size_t x = f[5].find('x');
      if (x == std::string::npos || !parseValue(std::string_view(f[5]).substr(0, x), &c.boxWidth) ||
          !parseValue(std::string_view(f[5]).substr(x + 1), &c.boxHeight)) {
        return bad();
      }
    }
    if (f[6] != "0" && f[6] != "1") return bad();
    c.stretch = f[6] == "1" ? orvo::svg::Stretch::kYes : orvo::svg::Stretch::kNo;
    cases.push_back(std::move(c));
  }
  return cases;
}

Picture Render(const orvo::svg::Doc& doc, const RenderCase& c) {
  Picture p;
  p.width = c.width;
  p.height = c.height;
  // The cast makes the product a size_t, not an int. A 24 by 16 picture takes 1536 zero bytes, all
  // transparent.
  p.pix.assign(static_cast<size_t>(c.width) * c.height * 4, 0);
  orvo::svg::Image image{p.pix, static_cast<int64_t>(c.width) * 4, 0, 0, c.width, c.height};
  // Stretch counts only on this path; DrawRotated is not given it.
  if (c.angle == 0 && c.boxWidth == 0) {
    doc.Draw(image, c.color, c.stretch);
    return p;
  }
  // With an angle but no box, the box is the whole picture.
  double bw = c.boxWidth > 0 ? c.boxWidth : c.width;
  double bh = c.boxHeight > 0 ? c.boxHeight : c.height;
  doc.DrawRotated(image, c.color, bw, bh, c.angle);
  return p;
}

base::Result<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Fail(base::Errorf("svgrender: cannot open {}", path));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kuvo::svgrender
