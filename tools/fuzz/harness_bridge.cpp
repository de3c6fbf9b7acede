// What pages post: the bridge's argument codec over a record with every kind
// of member it reads, and the page bridge's message intake.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/tsgen/codec.h"
#include "orvo/internal/tsgen/describe.h"
#include "tools/fuzz/harness.h"

namespace {

struct Inner {
  std::string Name;
  int64_t Count = 0;
};

struct Argument {
  Inner inner;
  bool Flag = false;
  double Ratio = 0;
  uint8_t Small = 0;
  std::optional<std::string> Note;
  std::vector<uint8_t> Blob;
  std::vector<int32_t> List;
  std::map<std::string, double> Scores;
  std::map<int64_t, std::string> ByID;
  base::Duration Wait{};
  orvo::tsgen::RawJSON Extra;
};

}  // namespace

namespace orvo::tsgen {

template <>
struct Record<Inner> {
  static constexpr std::string_view kName = "Inner";
  static void Fields(FieldList<Inner>& f) {
    f.Add("Name", &Inner::Name, "name").Add("Count", &Inner::Count, "count,omitempty");
  }
};

template <>
struct Record<Argument> {
  static constexpr std::string_view kName = "Argument";
  static void Fields(FieldList<Argument>& f) {
    f.Embed("Inner", &Argument::inner)
        .Add("Flag", &Argument::Flag, "flag")
        .Add("Ratio", &Argument::Ratio, "ratio,string")
        .Add("Small", &Argument::Small, "small")
        .Add("Note", &Argument::Note, "note,omitempty")
        .Add("Blob", &Argument::Blob, "blob")
        .Add("List", &Argument::List, "list")
        .Add("Scores", &Argument::Scores, "scores")
        .Add("ByID", &Argument::ByID, "byId")
        .Add("Wait", &Argument::Wait, "wait")
        .Add("Extra", &Argument::Extra, "extra");
  }
};

}  // namespace orvo::tsgen

namespace kuvo::fuzz::detail {

std::string bridgeArgument(std::string_view input) {
  const orvo::tsgen::Type* type = orvo::tsgen::TypeOf<Argument>();
  Argument first;
  if (orvo::tsgen::Decode(type, input, &first)) return "";
  base::Result<std::string> written = orvo::tsgen::Encode(type, &first);
  if (!written) {
    // Only a raw member that is not JSON may refuse to write; anything read
    // from valid JSON writes.
    return "a read argument does not write: " + written.error().Message();
  }
  Argument second;
  if (base::Error err = orvo::tsgen::Decode(type, *written, &second); err)
    return "its own text does not read back: " + err.Message() + " in " + *written;
  base::Result<std::string> again = orvo::tsgen::Encode(type, &second);
  if (!again || *again != *written) return "writing again gives other text: " + *written;
  return "";
}

}  // namespace kuvo::fuzz::detail
