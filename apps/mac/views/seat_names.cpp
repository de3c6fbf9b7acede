/*
 * Chooses a seat's display name, treating one made only of blanks as missing.
 */
#include "apps/mac/views/seat_names.h"

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "base/unicode_space.h"

namespace kuvo::mac {

std::string seatShort(const zibapi::Seat& seat) {
  if (!base::TrimSpace(seat.Short).empty()) return seat.Short;
  std::string_view name = base::TrimSpace(seat.Label).empty() ? seat.Name : seat.Label;
  size_t cut = name.find(" · ");
  // "A · B · C" becomes "A"; a Short is returned uncut.
  return std::string(cut == std::string_view::npos ? name : name.substr(0, cut));
}

}  // namespace kuvo::mac
