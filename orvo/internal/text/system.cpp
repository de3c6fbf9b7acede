/*
 * Implements the settings, font and layout calls of System as thin locked wrappers around
 * SystemData. A setter returns early when nothing changed; otherwise it stores the value, grows
 * gen and empties the caches that depended on the old one. FontFamilies is the exception to
 * holding the lock throughout: it copies state, lists fonts unlocked, then locks again to store
 * the list.
 */
#include "orvo/internal/text/system.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font_names.h"
#include "orvo/internal/text/lines/justify.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/lines/pretty.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {

using detail::SystemData;

System::System(std::unique_ptr<SystemData> d) : d_(std::move(d)) {}
System::~System() = default;

std::unique_ptr<System> SystemData::newSystem(std::function<std::unique_ptr<text::engine>()> make) {
  auto d = std::make_unique<SystemData>();
  d->makeEngine = std::move(make);
  // The constructor is private, so make_unique cannot reach it; SystemData is a friend and can
  // call new.
  std::unique_ptr<System> s(new System(std::move(d)));
  s->MaskAtlas = scene::NewAtlas(1, 256, 256);
  s->ColorAtlas = scene::NewAtlas(4, 1, 1);
  // A plain back pointer, valid as long as the data because the System owns the data.
  SystemData::of(*s).owner = s.get();
  return s;
}

System& System::Shared() {
  // The pointer is released and never deleted, so no destructor runs at exit while other threads
  // or static objects may still use the System. The language makes the first call's initialisation
  // thread-safe.
  static System* shared = detail::newSystem().release();
  return *shared;
}

void System::SetFontRendering(const std::string& antialias, const std::string& hinting,
                              const std::string& subpixels) {
  std::lock_guard lock(d_->mu);
  std::array<std::string, 3> triple = {antialias, hinting, subpixels};
  // rendering is an optional that starts empty, so the first call is never taken as unchanged,
  // even with three empty strings.
  if (d_->rendering == triple) return;
  d_->rendering = triple;
  // Without an engine the values are only stored: gen and the caches stay as they are.
  if (!d_->eng) return;
  fontRenderer* r = d_->eng->asFontRenderer();
  if (!r) return;
  r->setFontRendering(antialias, hinting, subpixels);
  d_->gen++;
  d_->fonts.clear();
  d_->clearLayouts();
  d_->marks.clear();
  d_->plains.clear();
  // Unlike the other setters here, this one also drops glyph images, as their pixels depend on the
  // rendering settings.
  d_->dropGlyphCaches();
}

void System::SetUIFamily(const std::string& family) {
  std::lock_guard lock(d_->mu);
  if (d_->uiFamily == family) return;
  d_->uiFamily = family;
  if (!d_->eng) return;
  uiFamilySetter* setter = d_->eng->asUIFamilySetter();
  if (!setter) return;
  setter->setUIFamily(family);
  d_->gen++;
  d_->fonts.clear();
  d_->clearLayouts();
  d_->marks.clear();
  d_->plains.clear();
}

void System::SetLanguage(const std::string& tag) {
  std::lock_guard lock(d_->mu);
  if (d_->lang == tag) return;
  d_->lang = tag;
  // Grows even before the engine exists. The fonts cache is kept, since only layouts and measured
  // widths are dropped for a language.
  d_->gen++;
  d_->clearLayouts();
  d_->marks.clear();
  d_->plains.clear();
}

std::string System::Language() {
  std::lock_guard lock(d_->mu);
  return d_->lang;
}

void System::UseJustify() {
  std::lock_guard lock(d_->mu);
  d_->justify = detail::justifyLine;
}

void System::UsePretty() {
  std::lock_guard lock(d_->mu);
  d_->pretty = detail::prettyLines;
}

void System::UseTabSize() {
  std::lock_guard lock(d_->mu);
  d_->tabs = detail::tabStop;
}

base::Result<void> System::RegisterFont(std::span<const uint8_t> data, const std::string& family) {
  std::lock_guard lock(d_->mu);
  base::Result<void> r = d_->engine().registerFont(data, family);
  // A failed registration leaves every cache and counter untouched.
  if (!r) return r;
  d_->families.clear();
  d_->listed = false;
  // Tells a FontFamilies call that is listing without the lock that its result is out of date and
  // must not be cached.
  d_->familiesGen++;
  d_->gen++;
  d_->fonts.clear();
  d_->clearLayouts();
  d_->marks.clear();
  d_->plains.clear();
  return base::Ok();
}

namespace {

// Appends one group of families, skipping names already present; a repeat
// within the group makes the earlier entry monospaced when this one is. The
// group's own entries are sorted by lower-cased name, then by name.
void mergeGroup(std::vector<FontFamily>& out, std::map<std::string, size_t>& index,
                const std::vector<FontFamily>& group, bool registered) {
  // Entries below first come from earlier groups and are never altered: an installed monospaced
  // "inter" is skipped when "Inter" is registered, and does not change its flag.
  size_t first = out.size();
  for (const FontFamily& f : group) {
    if (f.Name.empty()) continue;
    std::string key = lowerCase(f.Name);
    auto it = index.find(key);
    if (it != index.end()) {
      if (it->second >= first && f.Monospaced) out[it->second].Monospaced = true;
      continue;
    }
    // The size before push_back is the position the new entry will get.
    index.emplace(std::move(key), out.size());
    out.push_back(FontFamily{.Name = f.Name, .Monospaced = f.Monospaced, .Registered = registered});
  }
  std::stable_sort(out.begin() + static_cast<ptrdiff_t>(first), out.end(),
                   [](const FontFamily& a, const FontFamily& b) {
                     std::string la = lowerCase(a.Name), lb = lowerCase(b.Name);
                     if (la != lb) return la < lb;
                     return a.Name < b.Name;
                   });
  // Sorting moved this group's entries, so their positions are written again.
  for (size_t i = first; i < out.size(); i++) index[lowerCase(out[i].Name)] = i;
}

}  // namespace

std::vector<FontFamily> System::FontFamilies() {
  std::vector<FontFamily> registered;
  std::vector<FontFamily> installed;
  std::function<std::vector<FontFamily>()> lister;
  bool listed = false;
  uint64_t familiesGen = 0;
  {
    std::lock_guard lock(d_->mu);
    registered = d_->engine().appFamilies();
    installed = d_->families;
    listed = d_->listed;
    familiesGen = d_->familiesGen;
    // Only fetches the function; it is called below, after the lock is released, so that a slow
    // listing does not block layout and painting.
    if (!listed) lister = d_->engine().systemFamilies();
  }
  if (!listed && lister) {
    installed = lister();
    std::lock_guard lock(d_->mu);
    // If a font was registered meanwhile, the list is still returned to this caller but not kept,
    // and the next call lists again. Two callers may list at the same time; each then stores its
    // own result.
    if (d_->familiesGen == familiesGen) {
      d_->families = installed;
      d_->listed = true;
    }
  }
  std::vector<FontFamily> out;
  std::map<std::string, size_t> index;
  // The registered group goes first so that its entries win over installed ones of the same name,
  // ignoring case.
  mergeGroup(out, index, registered, /*registered=*/true);
  mergeGroup(out, index, installed, /*registered=*/false);
  return out;
}

void System::Preload() {
  std::lock_guard lock(d_->mu);
  // The returned font is not needed: the call makes the engine if necessary and leaves the default
  // font in the cache.
  d_->font(Style{});
}

void System::EndFrame() {
  std::lock_guard lock(d_->mu);
  d_->endFrame();
}

void System::ReleaseShaping() {
  std::lock_guard lock(d_->mu);
  // Does not go through engine(), which would make an engine just to have it release nothing.
  if (!d_->eng) return;
  if (shapingKeeper* k = d_->eng->asShapingKeeper()) k->releaseShaping();
}

std::shared_ptr<const text::Layout> System::Layout(const Params& p) {
  return LayoutFrom(nullptr, p);
}

std::shared_ptr<const text::Layout> System::LayoutFrom(const text::Layout* earlier,
                                                       const Params& p) {
  std::lock_guard lock(d_->mu);
  return d_->layoutFrom(earlier, p);
}

std::shared_ptr<const text::Layout> System::Shape(const Params& p) {
  std::lock_guard lock(d_->mu);
  return detail::layout(*d_, p);
}

float System::NaturalWidth(const Params& p) {
  std::lock_guard lock(d_->mu);
  return detail::naturalWidth(*d_, p);
}

float System::RunWidth(const Style& base, const Span& span, std::string_view text) {
  std::lock_guard lock(d_->mu);
  return detail::runWidth(*d_, base, span, text);
}

uint64_t System::LayoutsMade() {
  std::lock_guard lock(d_->mu);
  return d_->made;
}

uint64_t System::Generation() {
  std::lock_guard lock(d_->mu);
  return d_->gen;
}

LineMetrics System::Metrics(const Style& style) {
  std::lock_guard lock(d_->mu);
  // The local shared_ptr keeps the font alive while metricsOf uses the raw pointer. That pointer
  // is null when the engine has no font for the style.
  std::shared_ptr<const Font> f = d_->font(style);
  return d_->metricsOf(f.get(), style);
}

}  // namespace orvo::text
