#pragma once

// A font face as the stand-in reads it: one face of a font file (or of font
// data in memory), opened once with FreeType for metrics, outlines and
// rasterising, and with HarfBuzz for shaping. Faces of files are shared by
// path and index for the life of the process; fontconfig finds them by
// family, weight and slant, and finds fallbacks for characters a font lacks.
//
// Thread contract: a Face is immutable after Open; FreeType calls on it are
// serialised by FreetypeLock, which every user of ft holds.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin::coretext {

class Face {
 public:
  ~Face();
  // A face of a file or of data (path empty), or null when FreeType cannot read it.
  static std::shared_ptr<Face> Open(const std::string& path,
                                    std::shared_ptr<const std::vector<uint8_t>> data, int index);
  // The number of faces in data (0 when it is not a font).
  static int CountFaces(const std::vector<uint8_t>& data);

  std::string path;  // empty for data
  int index = 0;
  std::string family;
  std::string style;
  std::string postScriptName;
  int weight = 400;  // OS/2 weight class
  bool italic = false;
  bool mono = false;
  bool color = false;
  int upem = 1000;
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;

  // Font-unit metrics.
  double ascender = 0;
  double descender = 0;  // positive
  double lineGap = 0;
  double underlinePosition = 0;  // y up
  double underlineThickness = 0;
  double xHeight = 0;

  bool HasGlyph(char32_t c) const;

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  hb_font_t* probe_ = nullptr;  // for glyph coverage
};

// Serialises FreeType, whose faces and library are not thread-safe.
std::mutex& FreetypeLock();

// Core Text's weight trait (-1..1) for an OS/2 weight class, and back.
double WeightTrait(int weightClass);
int WeightClass(double trait);

// The best installed face of a family for a weight class and slant; with
// exactFamily, null when no installed family has that name. Family names
// compare without regard to case; "sans-serif", "serif" and "monospace" are
// fontconfig's defaults.
std::shared_ptr<Face> MatchFace(const std::string& family, int weight, bool italic,
                                bool exactFamily);
// The installed face whose PostScript name is name, compared without regard
// to case as Core Text does, or null.
std::shared_ptr<Face> PostScriptFace(const std::string& name);
// An installed face that has the character, near the weight and slant, or null.
std::shared_ptr<Face> FallbackFace(char32_t c, int weight, bool italic);
// Installed family names, sorted, without duplicates.
std::vector<std::string> FamilyNames();

}  // namespace standin::coretext
