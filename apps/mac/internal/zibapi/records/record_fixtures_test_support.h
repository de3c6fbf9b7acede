#pragma once

// Test support for the record families' round-trip tables: a fixture is JSON
// as the engine writes it (canonical: every key exact, members in the
// record's order); AlterKeys turns it into what a reader must also accept,
// and RoundTrips checks that a record read from one text writes another.

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::zibapi::testing {

// Where a fixture holds values that are not records: members whose value is a
// map keep their keys (the values are still altered when they are objects),
// raw members are left exactly as they are.
struct FixtureShape {
  std::set<std::string, std::less<>> mapKeys;
  std::set<std::string, std::less<>> rawKeys;
};

// The canonical JSON with every record's member names in altered letter case
// (upper case, lower case and a mixed form, in turn) and an unknown member
// holding nested values added to every record object, at the front and at the
// end. Numbers and strings keep their text.
std::string AlterKeys(std::string_view canonical, const FixtureShape& shape = {});

// True when `input` reads as T and that record writes exactly `expected`.
template <class T>
::testing::AssertionResult RoundTrips(std::string_view input, std::string_view expected) {
  base::Result<T> record = DecodeRecord<T>(input);
  if (!record) return ::testing::AssertionFailure() << "read: " << record.error().Message();
  base::Result<std::string> text = EncodeRecord(*record);
  if (!text) return ::testing::AssertionFailure() << "write: " << text.error().Message();
  if (*text != expected) {
    return ::testing::AssertionFailure() << "\n wrote: " << *text << "\n  want: " << expected;
  }
  return ::testing::AssertionSuccess();
}

// One row of a family's round-trip table.
struct Fixture {
  std::string_view label;
  ::testing::AssertionResult (*roundTrips)(std::string_view input, std::string_view expected);
  std::string_view canonical;
};

// Each fixture must read and write back exactly: as written, with its keys
// altered (AlterKeys with `shape`), and laid out over many lines.
void ExpectFixturesRoundTrip(std::span<const Fixture> fixtures, const FixtureShape& shape = {});

// Reads text that must decode; fails the test (and gives a zero record) when
// it does not.
template <class T>
T MustDecode(std::string_view text) {
  base::Result<T> record = DecodeRecord<T>(text);
  EXPECT_TRUE(record) << record.error().Message();
  return record ? std::move(*record) : T{};
}

}  // namespace kuvo::zibapi::testing
