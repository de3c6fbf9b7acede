// What a font's layout tables tell the Core Text engine about runs of
// printable ASCII: GSUB, GPOS and kern tables read for the proof behind its
// plain advances.

#include "orvo/internal/text/coretext/layout_reach.h"
#include "orvo/internal/text/font_names.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string fontLayout(std::string_view input) {
  namespace coretext = orvo::text::coretext;
  const std::span<const uint8_t> table(reinterpret_cast<const uint8_t*>(input.data()),
                                       input.size());
  coretext::glyphSet few;
  coretext::glyphSet many;
  for (uint16_t g = 1; g <= 200; g++) {
    if (g <= 40) few.add(g);
    many.add(g);
  }
  const std::vector<orvo::text::feature> settings = orvo::text::features("dlig, kern=0");
  for (const coretext::featurePlay& play :
       {coretext::featurePlay({}), coretext::featurePlay(settings)}) {
    for (coretext::layoutTable which : {coretext::layoutTable::GSUB, coretext::layoutTable::GPOS}) {
      const bool fewAct = coretext::layoutMayAct(table, which, play, few);
      if (fewAct != coretext::layoutMayAct(table, which, play, few)) return "two answers";
      // A rule that can match a run of some glyphs can match a run of more.
      if (fewAct && !coretext::layoutMayAct(table, which, play, many))
        return "more glyphs, fewer rules";
    }
  }
  if (coretext::kernMayAct(table, few) && !coretext::kernMayAct(table, many))
    return "more glyphs, fewer kern pairs";
  return "";
}

}  // namespace kuvo::fuzz::detail
