/*
 * Drives the round-trip checks: each fixture is read and written as it stands, then with altered
 * keys, then indented, and the canonical text must come out each time. The altered text is made by
 * parsing the fixture, rebuilding it recursively and encoding it again.
 */
#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"

#include "base/json.h"

namespace kuvo::zibapi::testing {

namespace {

// Turn 0 gives upper case, 1 lower, 2 upper at even positions: "deviceId" becomes "DEVICEID",
// "deviceid", "DeViCeId".
std::string alterCase(std::string_view key, size_t turn) {
  std::string out(key);
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const bool upper = turn % 3 == 0 || (turn % 3 == 2 && i % 2 == 0);
    if (c >= 'a' && c <= 'z' && upper) out[i] = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && !upper) out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

base::Json unknownMember() {
  // The string holds brackets and an escaped quote, so skipping this value by merely counting
  // brackets would stop in the wrong place.
  return base::Json::parse(R"({"id":"x","list":[1,{"deep":[[null,true]]}],"s":"}]\""})");
}

base::Json alter(const base::Json& value, const FixtureShape& shape, bool isMap) {
  if (value.is_array()) {
    base::Json out = base::Json::array();
    for (const base::Json& item : value) out.push_back(alter(item, shape, false));
    return out;
  }
  if (!value.is_object()) return value;
  base::Json out = base::Json::object();
  if (!isMap) out["zzFuture"] = unknownMember();
  size_t turn = 0;
  for (const auto& [key, item] : value.items()) {
    if (shape.rawKeys.contains(key)) {
      out[alterCase(key, turn++)] = item;
      continue;
    }
    // A null or an array under a map key takes the ordinary path; array items are then altered as
    // records.
    const bool itemIsMap = shape.mapKeys.contains(key) && item.is_object();
    const std::string name = isMap ? key : alterCase(key, turn++);
    out[name] = alter(item, shape, itemIsMap);
  }
  if (!isMap) out["ZZ-later"] = base::Json::array({1, 2.5, "three"});
  return out;
}

}  // namespace

std::string AlterKeys(std::string_view canonical, const FixtureShape& shape) {
  base::Result<base::Json> doc = base::ParseJSON(canonical);
  EXPECT_TRUE(doc) << doc.error().Message();
  if (!doc) return std::string(canonical);
  base::Result<std::string> text = base::EncodeJSON(alter(*doc, shape, false));
  EXPECT_TRUE(text);
  return text ? *text : std::string(canonical);
}

void ExpectFixturesRoundTrip(std::span<const Fixture> fixtures, const FixtureShape& shape) {
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.label);
    EXPECT_TRUE(fixture.roundTrips(fixture.canonical, fixture.canonical));
    const std::string altered = AlterKeys(fixture.canonical, shape);
    // Without a real change, the next check would only repeat the first.
    EXPECT_NE(altered, fixture.canonical);
    EXPECT_TRUE(fixture.roundTrips(altered, fixture.canonical)) << "altered: " << altered;
    const std::string indented = base::IndentJSON(fixture.canonical, "", "\t ");
    EXPECT_TRUE(fixture.roundTrips(indented, fixture.canonical)) << "indented: " << indented;
  }
}

}  // namespace kuvo::zibapi::testing
