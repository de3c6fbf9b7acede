// svgrender renders SVG files to PNG.
//
//   svgrender [--size WxH] [--color RRGGBBAA] [--rotate DEG] [--box WxH] [--stretch] in.svg out.png
//   svgrender --manifest DIR/cases.txt     regenerates every golden PNG the manifest lists
//
// Without --size the document's intrinsic size (rounded up) is used. Pixels
// start transparent; the document is drawn with the colour standing in for
// currentColor.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "orvo/internal/svg/doc.h"
#include "tools/svgrender/png_file.h"
#include "tools/svgrender/render_case.h"

namespace {

using kuvo::svgrender::RenderCase;

int fail(const std::string& message) {
  std::fprintf(stderr, "svgrender: %s\n", message.c_str());
  return 1;
}

// Both numbers must be present and above zero: "20x10" gives 20 and 10, while "20" fills only w
// and is refused. The outputs may be written even on failure, so callers use them only after true.
bool parseSize(const std::string& s, double* w, double* h) {
  return std::sscanf(s.c_str(), "%lfx%lf", w, h) == 2 && *w > 0 && *h > 0;
}

// Takes the case by value, since the intrinsic size may replace its width and height. With sized
// true, the caller's size stands.
base::Result<void> renderFile(const std::string& in, const std::string& out, RenderCase c,
                              bool sized) {
  base::Result<std::string> data = kuvo::svgrender::ReadFile(in);
  if (!data) return base::Fail(data.error());
  base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(*data);
  // A parse error is given the input path here; ReadFile's own error already names it.
  if (!doc) return base::Fail(base::Wrap(doc.error(), in));
  if (!sized) {
    // Rounding up keeps a partly covered last column or row: a width of 23.2 becomes 24.
    c.width = static_cast<int>(std::ceil(doc->Size().width));
    c.height = static_cast<int>(std::ceil(doc->Size().height));
  }
  return kuvo::svgrender::WritePNG(out, kuvo::svgrender::Render(*doc, c));
}

int manifest(const std::string& path) {
  // Keeps the trailing slash: "a/b/cases.txt" gives "a/b/". Without a slash, npos + 1 wraps to 0
  // and the prefix is empty, so the names are taken relative to the working directory.
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  base::Result<std::string> text = kuvo::svgrender::ReadFile(path);
  if (!text) return fail(text.error().Message());
  base::Result<std::vector<RenderCase>> cases = kuvo::svgrender::ParseManifest(*text);
  if (!cases) return fail(cases.error().Message());
  // Stops at the first case that fails; the PNGs written before it stay in place.
  for (const RenderCase& c : *cases) {
    base::Result<void> r = renderFile(dir + c.svg, dir + c.name + ".png", c, /*sized=*/true);
    if (!r) return fail(r.error().Message());
  }
  std::printf("svgrender: wrote %zu goldens\n", cases->size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  RenderCase c;
  bool sized = false;
  std::vector<std::string> files;
  // Options may stand before, between or after the two file names, and a repeated option overrides
  // its earlier value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but comes last matches none of the branches that take one, and
    // ends up reported as unknown.
    bool hasValue = i + 1 < args.size();
    // Manifest mode returns at once: later arguments are not looked at, and options already read
    // have no effect on the cases.
    if (a == "--manifest" && hasValue) return manifest(args[++i]);
    if (a == "--stretch") {
      c.stretch = orvo::svg::Stretch::kYes;
    } else if (a == "--size" && hasValue) {
      double w = 0, h = 0;
      // The increment has already moved i to the value, so the message quotes the value and not
      // the option.
      if (!parseSize(args[++i], &w, &h)) return fail("bad --size " + args[i]);
      // Fractions are cut off here, so 24.9 gives 24, whereas the intrinsic size is rounded up.
      c.width = static_cast<int>(w);
      c.height = static_cast<int>(h);
      sized = true;
    } else if (a == "--color" && hasValue) {
      base::Result<orvo::svg::Color> color = kuvo::svgrender::ParseColor(args[++i]);
      if (!color) return fail(color.error().Message());
      c.color = *color;
    } else if (a == "--rotate" && hasValue) {
      c.angle = std::atof(args[++i].c_str());
    } else if (a == "--box" && hasValue) {
      if (!parseSize(args[++i], &c.boxWidth, &c.boxHeight)) return fail("bad --box " + args[i]);
    } else if (a.starts_with("--")) {
      return fail("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    return fail(
        "usage: svgrender [--size WxH] [--color RRGGBBAA] [--rotate DEG] [--box WxH] [--stretch] "
        "in.svg "
        "out.png | --manifest cases.txt");
  }
  base::Result<void> r = renderFile(files[0], files[1], c, sized);
  if (!r) return fail(r.error().Message());
  return 0;
}
