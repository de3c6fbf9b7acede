#pragma once

// Core Text's paragraph styles, run delegates, typesetters, lines and runs
// (typesetter.cpp): an attributed string is ordered with ICU's bidi, split
// into runs of one font, script and direction, shaped with HarfBuzz and
// broken at ICU's line-break opportunities. Private to this package:
// install.cpp binds the entry points.

#include <cstdint>

#include "standin/coretext/objects.h"

namespace standin::coretext {

struct CTParagraphStyleSetting {
  uint32_t spec = 0;
  size_t size = 0;
  const void* value = nullptr;
};

namespace abi {
Id CTParagraphStyleCreate(const CTParagraphStyleSetting* settings, size_t count);
Id CTRunDelegateCreate(const RunDelegateCallbacks* callbacks, void* ref);
void* CTRunDelegateGetRefCon(Id delegate);
Id CTTypesetterCreateWithAttributedString(Id string);
Id CTTypesetterCreateLine(Id typesetter, CFRange range);
CFIndex CTTypesetterSuggestLineBreak(Id typesetter, CFIndex start, double width);
Id CTLineGetGlyphRuns(Id line);
CFRange CTLineGetStringRange(Id line);
CFIndex CTRunGetGlyphCount(Id run);
CFRange CTRunGetStringRange(Id run);
uint32_t CTRunGetStatus(Id run);
Id CTRunGetAttributes(Id run);
void CTRunGetGlyphs(Id run, CFRange range, uint16_t* buffer);
void CTRunGetPositions(Id run, CFRange range, CGPoint* buffer);
void CTRunGetAdvances(Id run, CFRange range, CGSize* buffer);
void CTRunGetStringIndices(Id run, CFRange range, CFIndex* buffer);
const uint16_t* CTRunGetGlyphsPtr(Id run);
const CGPoint* CTRunGetPositionsPtr(Id run);
const CGSize* CTRunGetAdvancesPtr(Id run);
const CFIndex* CTRunGetStringIndicesPtr(Id run);
}  // namespace abi

}  // namespace standin::coretext
