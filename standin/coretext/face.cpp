/*
 * Finds font faces with fontconfig and opens them in both FreeType and HarfBuzz, keeping their
 * metrics in font units. Lookups by family, PostScript name or character take the store's lock,
 * try their own cache, then query fontconfig and reach the file through a shared cache, so
 * requests that end at the same file and index share one Face. The store's lock is taken before
 * FreeType's, never after it. Failed lookups are cached as null too.
 */
#include "standin/coretext/face.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "base/ascii.h"
#include "base/error.h"

namespace standin::coretext {
namespace {

FT_Library library() {
  // Started on first use and kept for the life of the process. Both callers hold FreetypeLock
  // while they use it.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) base::Fatal("standin: FreeType does not start");
    return l;
  }();
  return lib;
}

// The mutex guards all four maps. A null face in a map records a search that failed, which is
// different from a missing key. The files map keeps opened faces alive, whatever happens to the
// other maps.
struct Store {
  std::mutex mu;
  std::map<std::pair<std::string, int>, std::shared_ptr<Face>> files;
  std::map<std::tuple<std::string, int, bool, bool>, std::shared_ptr<Face>> matches;
  std::map<std::tuple<char32_t, int, bool>, std::shared_ptr<Face>> fallbacks;
  std::map<std::string, std::shared_ptr<Face>> postScriptNames;  // lower-case keys
};

Store& getStore() {
  // Never deleted, so lookups and faces stay valid even while static objects are destroyed at
  // exit.
  static auto* store = new Store();
  return *store;
}

FcConfig* fontConfig() {
  static FcConfig* config = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return config;
}

// The face of a file, opened on first need. Holds the store's lock.
std::shared_ptr<Face> fileFace(Store& s, const std::string& path, int index) {
  auto key = std::make_pair(path, index);
  if (auto it = s.files.find(key); it != s.files.end()) return it->second;
  std::shared_ptr<Face> face = Face::Open(path, nullptr, index);
  // Stored even when opening failed, so a broken file is tried once and not on each lookup.
  s.files.emplace(key, face);
  return face;
}

// The face a fontconfig pattern names, or null.
std::shared_ptr<Face> patternFace(Store& s, FcPattern* font) {
  FcChar8* file = nullptr;
  int index = 0;
  // The string belongs to the pattern. It is copied into a std::string for the call below, so the
  // caller may destroy the pattern afterwards.
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  return fileFace(s, reinterpret_cast<const char*>(file), index);
}

bool hasFamily(FcPattern* font, const std::string& lower) {
  FcChar8* name = nullptr;
  // A font can list several family names, for instance in different languages, and a match on one
  // is enough. The loop ends when the index runs past the last name.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; i++) {
    if (base::ToLowerASCII(reinterpret_cast<const char*>(name)) == lower) return true;
  }
  return false;
}

FcPattern* query(int weight, bool italic) {
  FcPattern* p = FcPatternCreate();
  // Fontconfig has its own weight scale, on which OpenType's 400 is 80 and 700 is 200. The caller
  // destroys the returned pattern.
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return p;
}

// Entry i is the trait of class 100 * (i + 1), so 400 is 0.0 and 700 is 0.4. The values must rise
// strictly: WeightClass searches them in order and divides by their differences.
constexpr std::array<double, 9> kWeightTraits = {-0.8, -0.6, -0.4, 0.0, 0.23, 0.3, 0.4, 0.56, 0.62};

}  // namespace

std::mutex& FreetypeLock() {
  static auto* mu = new std::mutex();
  return *mu;
}

Face::~Face() {
  if (probe_ != nullptr) hb_font_destroy(probe_);
  if (hb != nullptr) hb_face_destroy(hb);
  // FreeType changes the library's shared state when a face is closed, hence the lock. Font bytes
  // in data_ outlive both closings, since members are destroyed after this body.
  std::lock_guard lock(FreetypeLock());
  if (ft != nullptr) FT_Done_Face(ft);
}

int Face::CountFaces(const std::vector<uint8_t>& data) {
  std::lock_guard lock(FreetypeLock());
  FT_Face f = nullptr;
  // Index -1 asks FreeType only to recognise the format and report how many faces there are.
  // Unreadable data counts as 0.
  if (FT_New_Memory_Face(library(), data.data(), static_cast<FT_Long>(data.size()), -1, &f) != 0)
    return 0;
  int n = static_cast<int>(f->num_faces);
  FT_Done_Face(f);
  return n;
}

std::shared_ptr<Face> Face::Open(const std::string& path,
                                 std::shared_ptr<const std::vector<uint8_t>> data, int index) {
  // Declared outside the locked block on purpose of order: on an early return the lock is released
  // first, and only then does ~Face take the same, non-recursive lock.
  auto face = std::shared_ptr<Face>(new Face());
  face->path = path;
  face->index = index;
  // FreeType and HarfBuzz read the bytes in place, so the face shares ownership of them for as
  // long as it lives.
  face->data_ = data;
  hb_blob_t* blob = nullptr;
  {
    std::lock_guard lock(FreetypeLock());
    FT_Error err = data ? FT_New_Memory_Face(library(), data->data(),
                                             static_cast<FT_Long>(data->size()), index, &face->ft)
                        : FT_New_Face(library(), path.c_str(), index, &face->ft);
    if (err != 0) {
      // Leaves nothing for ~Face to close, as no FreeType face was made.
      face->ft = nullptr;
      return nullptr;
    }
    FT_Face f = face->ft;
    if (!FT_IS_SCALABLE(f)) return nullptr;
    face->family = f->family_name ? f->family_name : "";
    face->style = f->style_name ? f->style_name : "";
    if (const char* ps = FT_Get_Postscript_Name(f)) face->postScriptName = ps;
    face->italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->mono = FT_IS_FIXED_WIDTH(f);
    face->color = FT_HAS_COLOR(f);
    face->upem = f->units_per_EM > 0 ? f->units_per_EM : 1000;
    face->ascender = f->ascender;
    // FreeType's descender is negative below the baseline; here it is kept positive. Ascender 900,
    // descender -200 and height 1200 give a descent of 200 and a line gap of 100.
    face->descender = -static_cast<double>(f->descender);
    face->lineGap = std::max(0.0, f->height - face->ascender - face->descender);
    // The post table's own values, as Core Text answers them (FreeType moves
    // the position to the stroke's centre).
    face->underlinePosition = f->underline_position + f->underline_thickness / 2.0;
    face->underlineThickness = f->underline_thickness;
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST))) {
      face->underlinePosition = post->underlinePosition;
      face->underlineThickness = post->underlineThickness;
    }
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. The x-height field exists only from
    // version 2 on.
    if (os2 != nullptr && os2->version != 0xFFFF) {
      face->weight = os2->usWeightClass;
      if (os2->version >= 2) face->xHeight = os2->sxHeight;
    } else if ((f->style_flags & FT_STYLE_FLAG_BOLD) != 0) {
      face->weight = 700;
    }
    // With no usable x-height in the table, the top of the letter x is measured instead.
    // FT_LOAD_NO_SCALE keeps it in font units like the other metrics.
    if (face->xHeight <= 0 && FT_Set_Char_Size(f, 0, face->upem * 64, 72, 72) == 0) {
      FT_UInt g = FT_Get_Char_Index(f, 'x');
      if (g != 0 && FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
        face->xHeight = f->glyph->metrics.horiBearingY;
    }
  }
  if (data) {
    blob = hb_blob_create(reinterpret_cast<const char*>(data->data()),
                          static_cast<unsigned>(data->size()), HB_MEMORY_MODE_READONLY, nullptr,
                          nullptr);
  } else {
    blob = hb_blob_create_from_file(path.c_str());
  }
  face->hb = hb_face_create(blob, static_cast<unsigned>(index));
  // The HarfBuzz face holds its own reference to the blob, so this one can go.
  hb_blob_destroy(blob);
  face->probe_ = hb_font_create(face->hb);
  return face;
}

bool Face::HasGlyph(char32_t c) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(probe_, c, &g) != 0;
}

double WeightTrait(int weightClass) {
  double w = std::clamp(weightClass, 100, 900);
  double u = (w - 100) / 100;
  // Capping i at 7 keeps i + 1 inside the table: 900 gives u = 8 and is reached as entry 7 plus
  // one whole step. Class 450 gives u = 3.5 and a trait of 0.115.
  int i = std::min(static_cast<int>(u), 7);
  return kWeightTraits[i] + (u - i) * (kWeightTraits[i + 1] - kWeightTraits[i]);
}

int WeightClass(double trait) {
  if (trait <= kWeightTraits[0]) return 100;
  for (size_t i = 0; i + 1 < kWeightTraits.size(); i++) {
    if (trait <= kWeightTraits[i + 1]) {
      // Trait 0.35 lies halfway between 0.3 (600) and 0.4 (700), which gives 650. Traits beyond
      // either end of the table answer 100 or 900.
      double f = (trait - kWeightTraits[i]) / (kWeightTraits[i + 1] - kWeightTraits[i]);
      return static_cast<int>(std::lround(100 * (i + 1) + 100 * f));
    }
  }
  return 900;
}

std::shared_ptr<Face> MatchFace(const std::string& family, int weight, bool italic,
                                bool exactFamily) {
  Store& s = getStore();
  std::lock_guard lock(s.mu);
  std::string lower = base::ToLowerASCII(family);
  // exactFamily is part of the key because the same family can give null with it and a substitute
  // without it.
  auto key = std::make_tuple(lower, weight, italic, exactFamily);
  if (auto it = s.matches.find(key); it != s.matches.end()) return it->second;
  FcPattern* p = query(weight, italic);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(fontConfig(), p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(fontConfig(), p, &result);
  std::shared_ptr<Face> face;
  // Fontconfig answers with its closest font even when the family is not installed, so an exact
  // request has to check the names of what came back.
  if (font != nullptr && (!exactFamily || hasFamily(font, lower))) face = patternFace(s, font);
  if (font != nullptr) FcPatternDestroy(font);
  FcPatternDestroy(p);
  s.matches.emplace(key, face);
  return face;
}

std::shared_ptr<Face> PostScriptFace(const std::string& name) {
  Store& s = getStore();
  std::lock_guard lock(s.mu);
  std::string lower = base::ToLowerASCII(name);
  if (auto it = s.postScriptNames.find(lower); it != s.postScriptNames.end()) return it->second;
  FcPattern* all = FcPatternCreate();
  // The listed fonts carry only the fields asked for, and patternFace needs the file and index.
  // The empty pattern above matches every font, so this is a full scan, made once per name.
  FcObjectSet* fields = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* fonts = FcFontList(fontConfig(), all, fields);
  std::shared_ptr<Face> face;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && !face; i++) {
    FcChar8* ps = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch) continue;
    if (base::ToLowerASCII(reinterpret_cast<const char*>(ps)) != lower) continue;
    face = patternFace(s, fonts->fonts[i]);
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(all);
  s.postScriptNames.emplace(lower, face);
  return face;
}

std::shared_ptr<Face> FallbackFace(char32_t c, int weight, bool italic) {
  Store& s = getStore();
  std::lock_guard lock(s.mu);
  auto key = std::make_tuple(c, weight, italic);
  if (auto it = s.fallbacks.find(key); it != s.fallbacks.end()) return it->second;
  // Bounds a cache keyed by character by dropping it whole. The faces themselves stay open in the
  // files map, so a repeated lookup costs a new search but no reopening.
  if (s.fallbacks.size() >= 4096) s.fallbacks.clear();
  FcPattern* p = query(weight, italic);
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, c);
  FcPatternAddCharSet(p, FC_CHARSET, set);
  FcConfigSubstitute(fontConfig(), p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  // Returns fonts in order of closeness, not only those that have the character, so the loop
  // checks coverage itself. It takes the first covering font that also opens.
  FcFontSet* fonts = FcFontSort(fontConfig(), p, FcFalse, nullptr, &result);
  std::shared_ptr<Face> face;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && !face; i++) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
    if (!FcCharSetHasChar(has, c)) continue;
    face = patternFace(s, fonts->fonts[i]);
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcCharSetDestroy(set);
  FcPatternDestroy(p);
  s.fallbacks.emplace(key, face);
  return face;
}

std::vector<std::string> FamilyNames() {
  FcPattern* p = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(fontConfig(), p, os);
  // The set merges the many styles of one family into a single name and returns the names in
  // sorted order.
  std::set<std::string> names;
  for (int i = 0; fonts != nullptr && i < fonts->nfont; i++) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
      names.insert(reinterpret_cast<const char*>(name));
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return {names.begin(), names.end()};
}

}  // namespace standin::coretext
