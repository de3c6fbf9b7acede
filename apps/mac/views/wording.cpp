/*
 * Gathers the four values in one snapshot.
 */
#include "apps/mac/views/wording.h"

#include "base/local_zone.h"
#include "base/time_layout.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::mac {

wording currentWording(base::TimePoint now) {
  // The offset is taken at now, so it can change within one zone, as at a daylight-saving switch.
  return {.locale = orvo::i18n::Locale(),
          .catalogs = orvo::i18n::CatalogVersion(),
          .zone = base::LocalZoneVersion(),
          .offset = base::LocalTimeOf(now).offsetSeconds};
}

}  // namespace kuvo::mac
