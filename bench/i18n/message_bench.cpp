// Formatting a plural message with two arguments, against a plain copy of
// the text it produces (the floor any formatter pays to hand back a string).

#include <benchmark/benchmark.h>

#include "orvo/i18n/catalog.h"
#include "orvo/i18n/message.h"

namespace {

using orvo::i18n::Arguments;
using orvo::i18n::Message;

// The message is parsed on the first call and never freed, so the reference stays valid until
// exit. Both callers fetch it before their timed loop, which keeps parsing out of the figures.
const Message& pluralMessage() {
  static const Message* m = new Message(
      orvo::i18n::MustParseMessage("{name} has {n, plural, one {# file} other {# files}}"));
  return *m;
}

void BM_FormatPluralTwoArguments(benchmark::State& state) {
  const Message& m = pluralMessage();
  // In English 1234 takes the "other" form, so that branch is the one timed.
  Arguments args{{"name", "Ann"}, {"n", 1234}};
  for (auto _ : state) {
    std::string text = m.Format("en", args);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatPluralTwoArguments);

void BM_CopyFormattedText(benchmark::State& state) {
  // Same message and arguments as the formatting benchmark, so both produce equal text.
  const std::string formatted = pluralMessage().Format("en", {{"name", "Ann"}, {"n", 1234}});
  for (auto _ : state) {
    std::string text = formatted;
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_CopyFormattedText);

void BM_CatalogTextWithoutArguments(benchmark::State& state) {
  auto files = std::make_shared<orvo::i18n::MemoryFileSystem>(
      std::map<std::string, std::string>{{"en.json", R"({"title": "Settings"})"}});
  std::shared_ptr<orvo::i18n::Catalog> catalog = *orvo::i18n::NewCatalog(files, "en");
  for (auto _ : state) {
    // The files hold en.json but nothing for en-GB, so the request names a locale without its own
    // file.
    std::string text = catalog->Format("en-GB", "title");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_CatalogTextWithoutArguments);

}  // namespace

BENCHMARK_MAIN();
