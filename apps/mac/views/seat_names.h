#pragma once

// The short name a seat is shown under where room is tight: the seat's own
// short name, else its label or name cut before the first " · ".
//
// Thread contract: a pure function; any thread.

#include <string>

namespace kuvo::zibapi {
struct Seat;
}  // namespace kuvo::zibapi

namespace kuvo::mac {

std::string seatShort(const zibapi::Seat& seat);

}  // namespace kuvo::mac
