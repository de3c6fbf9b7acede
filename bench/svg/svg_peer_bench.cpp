// Parse plus draw of SVG beside librsvg (drawing into a cairo image surface),
// both in this process and in the same run:
//   - every scalable icon of the installed icon themes (/usr/share/icons),
//     per icon at 64 and 256 pixels;
//   - per icon set (each theme under /usr/share/icons, and each NAME=FOLDER
//     of the colon-separated KUVO_SVG_ICON_SETS, such as a stroked set from a
//     web package), parsing alone and drawing alone (already parsed) at 64
//     and 256 pixels;
//   - 200,000 rectangles the size of the picture, at 256 pixels, on whole
//     pixels and shifted by half a pixel;
//   - a thin ring at 256, 1024 and 4096 pixels, whose time should grow with
//     the ring's length (the cells it crosses), not with its bounding box.
// Each case prints its ratio to librsvg; the ring also prints the exponent k
// of its growth, time ~ size^k.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/growth_exponent.h"
#include "orvo/internal/svg/doc.h"

namespace {

// Parses the text afresh and renders it scaled into a size x size viewport at the surface's
// origin, so a caller times parsing and drawing together. It doesn't clear the surface; callers
// that need a blank picture do that first. False means that the text didn't parse or the render
// failed, which is how icons() and readableSvgs() drop files.
bool rsvgDraw(const std::string& text, cairo_surface_t* surface, int size) {
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (!handle) {
    g_clear_error(&error);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
  bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  // A failed render leaves an error allocated here, and after a success error is still null, which
  // g_clear_error accepts. One call therefore serves both outcomes.
  g_clear_error(&error);
  cairo_destroy(cr);
  g_object_unref(handle);
  return ok;
}

// The counterpart of rsvgDraw: one parse and one draw per call, with the same meaning of false.
// pix must already hold size * size * 4 bytes, since rows are size * 4 bytes apart (256 for a 64
// pixel picture), and it isn't cleared here.
bool kuvoDraw(const std::string& text, std::vector<uint8_t>& pix, int size) {
  base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(text);
  if (!doc) return false;
  doc->Draw({pix, static_cast<int64_t>(size) * 4, 0, 0, size, size}, {0, 0, 0, 255},
            orvo::svg::Stretch::kNo);
  return true;
}

// The scalable icons of the installed themes that both renderers read,
// sorted by path so that every run draws the same set.
const std::vector<std::string>& icons() {
  // The lambda runs once, on the first call, and its result is kept for the life of the process.
  // The benchmark library may call a benchmark function several times while it settles on an
  // iteration count, and the later calls reuse this list instead of reading the disk again.
  static const std::vector<std::string>* all = [] {
    std::vector<std::filesystem::path> paths;
    // With an error code the iterator doesn't throw when the folder is missing: it equals end at
    // once and the list stays empty. An error while stepping ends the walk with the paths found so
    // far.
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it("/usr/share/icons", ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() && it->path().extension() == ".svg") paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    auto* texts = new std::vector<std::string>();
    // One small picture for trying out the files. It isn't cleared between them because only the
    // success of each draw counts, not the pixels.
    std::vector<uint8_t> pix(16 * 16 * 4);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    for (const std::filesystem::path& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A file has to pass both renderers, so that both are timed on identical work. text is moved
      // only after both have read it.
      if (kuvoDraw(text, pix, 16) && rsvgDraw(text, surface, 16)) texts->push_back(std::move(text));
    }
    cairo_surface_destroy(surface);
    std::fprintf(stderr, "icons: %zu of %zu files under /usr/share/icons\n", texts->size(),
                 paths.size());
    return texts;
  }();
  return *all;
}

// Times parse plus draw of the whole list per iteration. icons() is called before the loop, so
// reading and filtering the files isn't timed. Items are icons, which makes the reported rate
// icons per second whatever the length of the list.
void BM_Icons_Kuvo(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  const std::vector<std::string>& texts = icons();
  std::vector<uint8_t> pix(static_cast<size_t>(size) * size * 4);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::memset(pix.data(), 0, pix.size());
      kuvoDraw(text, pix, size);
      benchmark::DoNotOptimize(pix.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_Icons_Rsvg(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  const std::vector<std::string>& texts = icons();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards;
      // without them it may work from stale contents. The byte count uses cairo's own stride,
      // which need not equal size * 4.
      cairo_surface_flush(surface);
      std::memset(cairo_image_surface_get_data(surface), 0,
                  static_cast<size_t>(cairo_image_surface_get_stride(surface)) * size);
      cairo_surface_mark_dirty(surface);
      rsvgDraw(text, surface, size);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
  }
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

BENCHMARK(BM_Icons_Kuvo)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Icons_Rsvg)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// One icon set: the texts that both renderers read.
struct IconSet {
  std::string name;
  std::vector<std::string> texts;
};

// Applies the same filter as icons() to one folder. A folder that is missing or can't be opened
// gives an empty result, which iconSets() then leaves out. Symbolic links to directories below the
// folder aren't followed.
std::vector<std::string> readableSvgs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".svg") paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> texts;
  std::vector<uint8_t> pix(16 * 16 * 4);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  for (const std::filesystem::path& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kuvoDraw(text, pix, 16) && rsvgDraw(text, surface, 16)) texts.push_back(std::move(text));
  }
  cairo_surface_destroy(surface);
  return texts;
}

std::vector<IconSet> iconSets() {
  std::vector<std::pair<std::string, std::filesystem::path>> folders;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/icons", ec)) {
    if (entry.is_directory()) folders.emplace_back(entry.path().filename().string(), entry.path());
  }
  // Only the installed themes are sorted, by name. Sets from the environment come after them in
  // the order given.
  std::sort(folders.begin(), folders.end());
  if (const char* extra = std::getenv("KUVO_SVG_ICON_SETS")) {
    std::string_view rest(extra);
    while (!rest.empty()) {
      // Without a further colon, find gives npos and min turns it into the end of the text. For
      // "a=/x:b=/y", the first pass takes "a=/x" (end is 4) and removes 5 characters; the second
      // takes "b=/y" and removes min(5, 4) = 4, which empties rest and ends the loop.
      size_t end = std::min(rest.find(':'), rest.size());
      std::string_view item = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      size_t eq = item.find('=');
      // Skips items with no equals sign, including the empty ones that doubled colons leave. The
      // split is at the first equals sign, so a folder may contain one, but not a colon.
      if (eq == std::string_view::npos) continue;
      folders.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
  }
  std::vector<IconSet> sets;
  for (const auto& [name, folder] : folders) {
    std::vector<std::string> texts = readableSvgs(folder);
    if (texts.empty()) continue;
    std::fprintf(stderr, "icon set %s: %zu icons\n", name.c_str(), texts.size());
    sets.push_back({name, std::move(texts)});
  }
  return sets;
}

// The document is destroyed inside the loop, so the time covers building and freeing it, as
// parseRsvg's does with its unref.
void parseKuvo(benchmark::State& state, const IconSet* set) {
  for (auto _ : state) {
    for (const std::string& text : set->texts) {
      base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(text);
      benchmark::DoNotOptimize(doc);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->texts.size()));
}

void parseRsvg(benchmark::State& state, const IconSet* set) {
  for (auto _ : state) {
    for (const std::string& text : set->texts) {
      RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()),
                                                     text.size(), nullptr);
      benchmark::DoNotOptimize(handle);
      if (handle) g_object_unref(handle);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->texts.size()));
}

void drawKuvo(benchmark::State& state, const IconSet* set) {
  int size = static_cast<int>(state.range(0));
  std::vector<orvo::svg::Doc> docs;
  // Dereferences the parse result without a check. That holds because readableSvgs() kept only
  // texts that kuvoDraw had parsed, so a set built another way would need the same filter.
  for (const std::string& text : set->texts) docs.push_back(*orvo::svg::Parse(text));
  std::vector<uint8_t> pix(static_cast<size_t>(size) * size * 4);
  for (auto _ : state) {
    for (const orvo::svg::Doc& doc : docs) {
      std::memset(pix.data(), 0, pix.size());
      doc.Draw({pix, static_cast<int64_t>(size) * 4, 0, 0, size, size}, {0, 0, 0, 255},
               orvo::svg::Stretch::kNo);
      benchmark::DoNotOptimize(pix.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(docs.size()));
}

void drawRsvg(benchmark::State& state, const IconSet* set) {
  int size = static_cast<int>(state.range(0));
  std::vector<RsvgHandle*> handles;
  for (const std::string& text : set->texts) {
    // Handles are made before the loop, so that only drawing is timed, and are used without null
    // checks because the set's texts have already passed rsvgDraw. They are released after the
    // loop.
    handles.push_back(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()),
                                                text.size(), nullptr));
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
  for (auto _ : state) {
    for (RsvgHandle* handle : handles) {
      cairo_surface_flush(surface);
      std::memset(cairo_image_surface_get_data(surface), 0,
                  static_cast<size_t>(cairo_image_surface_get_stride(surface)) * size);
      cairo_surface_mark_dirty(surface);
      // A new context per icon keeps one icon's drawing state from reaching the next, and its
      // creation is part of the timed work.
      cairo_t* cr = cairo_create(surface);
      rsvg_handle_render_document(handle, cr, &viewport, nullptr);
      cairo_destroy(cr);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
  }
  cairo_surface_destroy(surface);
  for (RsvgHandle* handle : handles) g_object_unref(handle);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(handles.size()));
}

// Registered at start-up, one family per set found; the sets live as long as
// the process.
void registerIconSets() {
  // The vector is never freed or changed again, so the pointers handed to the registered
  // benchmarks stay valid until they run.
  for (const IconSet& set : *new std::vector<IconSet>(iconSets())) {
    const IconSet* s = &set;
    // PeerReporter pairs cases by these names: both sides must be spelled alike except for Kuvo
    // and Rsvg. The parse cases take no Arg, so the set's name is all that follows the slash.
    benchmark::RegisterBenchmark(("BM_SetParse_Kuvo/" + set.name).c_str(), parseKuvo, s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SetParse_Rsvg/" + set.name).c_str(), parseRsvg, s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SetDraw_Kuvo/" + set.name).c_str(), drawKuvo, s)
        ->Arg(64)
        ->Arg(256)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SetDraw_Rsvg/" + set.name).c_str(), drawRsvg, s)
        ->Arg(64)
        ->Arg(256)
        ->Unit(benchmark::kMillisecond);
  }
}

constexpr int kRectSide = 256;

// 200,000 rectangles the size of the picture, on whole pixels, or shifted by
// half a pixel so that every edge falls inside pixels (the general path).
std::string manyRects(const char* corner, const char* side) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'>";
  char rect[128];
  for (int i = 0; i < 200000; ++i) {
    // The product is unsigned and wraps, and the mask keeps its low 24 bits: i = 0 gives #000000,
    // i = 1 gives #3779b1 and i = 2 gives #6ef362. As the multiplier is odd, no two of the 200,000
    // colours are equal. The longest element is well under the 128 bytes of rect.
    std::snprintf(rect, sizeof rect, "<rect x='%s' y='%s' width='%s' height='%s' fill='#%06x'/>",
                  corner, corner, side, side, (i * 2654435761u) & 0xFFFFFF);
    s += rect;
  }
  s += "</svg>";
  return s;
}

const std::string& wholeRects() {
  static const std::string* text = new std::string(manyRects("0", "256"));
  return *text;
}

const std::string& halfPixelRects() {
  // The edges fall at 0.5 and 0.5 + 255 = 255.5, so the shifted rectangle still lies wholly inside
  // the 256 pixel picture.
  static const std::string* text = new std::string(manyRects("0.5", "255"));
  return *text;
}

// Each renderer draws the rectangles once before it is timed, so that
// neither pays for the first touch of the heap pages the other then reuses.
template <const std::string& (*Text)()>
void BM_Rects200k_Kuvo(benchmark::State& state) {
  std::vector<uint8_t> pix(kRectSide * kRectSide * 4);
  // This untimed draw also makes the first call of Text(), so building the long string stays out
  // of the timing.
  kuvoDraw(Text(), pix, kRectSide);
  for (auto _ : state) {
    std::memset(pix.data(), 0, pix.size());
    kuvoDraw(Text(), pix, kRectSide);
    benchmark::DoNotOptimize(pix.data());
  }
}

template <const std::string& (*Text)()>
void BM_Rects200k_Rsvg(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kRectSide, kRectSide);
  rsvgDraw(Text(), surface, kRectSide);
  for (auto _ : state) {
    rsvgDraw(Text(), surface, kRectSide);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}

// One iteration is enough, as a single draw already covers 200,000 rectangles. The explicit names
// give both renderers the same ending, which the reporter needs to match them.
BENCHMARK_TEMPLATE(BM_Rects200k_Kuvo, wholeRects)
    ->Name("BM_Rects200k_Kuvo/whole")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Rects200k_Rsvg, wholeRects)
    ->Name("BM_Rects200k_Rsvg/whole")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Rects200k_Kuvo, halfPixelRects)
    ->Name("BM_Rects200k_Kuvo/halfpixel")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Rects200k_Rsvg, halfPixelRects)
    ->Name("BM_Rects200k_Rsvg/halfpixel")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// There is no width or height, only a viewBox of 100 units, so the ring scales with the picture.
// At 256 pixels the stroke is 0.25 * 2.56 = 0.64 pixels wide, at 4096 it is 10.24.
const std::string kRing =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<circle cx='50' cy='50' r='45' fill='none' stroke='#258' stroke-width='0.25'/></svg>";

void BM_Ring_Kuvo(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  std::vector<uint8_t> pix(static_cast<size_t>(size) * size * 4);
  for (auto _ : state) {
    // The buffer isn't cleared between passes. Clearing costs time in proportion to the area, 64
    // MiB at 4096 pixels, and would weigh on the growth exponent that this case exists to measure.
    kuvoDraw(kRing, pix, size);
    benchmark::DoNotOptimize(pix.data());
  }
}

void BM_Ring_Rsvg(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  for (auto _ : state) {
    rsvgDraw(kRing, surface, size);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_Ring_Kuvo)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ring_Rsvg)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Prints each Kuvo case's time as a multiple of librsvg's for the same case,
// and the ring's growth exponent between its smallest and largest size.
class PeerReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Processor time: on a shared machine wall time also counts the waits.
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nKuvo's processor time as a multiple of librsvg's (same case, same run):\n");
    for (const auto& [name, time] : times_) {
      // Swaps the five characters of the tag: "BM_Icons_Kuvo/64" has it at 8, which gives
      // "BM_Icons_Rsvg/64". Names without the tag are librsvg's own cases. Parsing is left to the
      // next table, where the ratio is turned round.
      size_t at = name.find("_Kuvo");
      if (at == std::string::npos || name.rfind("BM_SetParse_", 0) == 0) continue;
      std::string peer = name.substr(0, at) + "_Rsvg" + name.substr(at + 5);
      auto it = times_.find(peer);
      // The peer is absent when a filter left it out of the run, and a time of zero can't be a
      // divisor.
      if (it == times_.end() || it->second <= 0) continue;
      std::printf("  %-32s %7.2fx\n", name.c_str(), time / it->second);
    }
    std::printf("\nHow many times faster Kuvo parses than librsvg (same set, same run):\n");
    for (const auto& [name, time] : times_) {
      if (name.rfind("BM_SetParse_Kuvo/", 0) != 0 || time <= 0) continue;
      // 17 is the length of "BM_SetParse_Kuvo/", so the rest is the set's name.
      auto it = times_.find("BM_SetParse_Rsvg/" + name.substr(17));
      if (it == times_.end()) continue;
      std::printf("  %-32s %7.2fx\n", name.c_str(), it->second / time);
    }
    std::printf("\nGrowth exponent k (time ~ size^k) from 256 to 4096 pixels:\n");
    for (const char* who : {"Kuvo", "Rsvg"}) {
      std::string small = std::string("BM_Ring_") + who + "/256";
      std::string large = std::string("BM_Ring_") + who + "/4096";
      // Checked first because operator[] below would insert a zero time for a missing case. Over
      // this 16-fold range of sizes, a time that grows 16-fold means k = 1, like the ring's
      // length, and one that grows 256-fold means k = 2, like its area.
      if (!times_.count(small) || !times_.count(large)) continue;
      std::printf("  BM_Ring_%-24s %7.2f\n", who,
                  bench::GrowthExponent(times_[small], times_[large], 256, 4096));
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Has to come before the run, which only sees cases already registered. It reads and test-draws
  // every icon set even if a filter then excludes them all, whereas icons() waits until one of its
  // benchmarks runs.
  registerIconSets();
  PeerReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
