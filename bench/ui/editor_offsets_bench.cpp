// The editor buffer's offset questions (rune to byte, rune to UTF-16, UTF-16
// to rune) on paragraphs of ASCII, Chinese and dense emoji, each against
// ICU's UTF-8 to UTF-16 length of the same paragraph prefixes: the work a
// plain conversion of the prefix would do. And a word step over one long
// Cyrillic word of 1,000 and of 10,000 runes: ten times the runes should
// cost ten times as much, not a hundred. Ratios are printed at the end, so
// that a loaded machine still gives comparable figures.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/ui/textbuf/editor_buffer.h"
#include "orvo/ui/textbuf/editor_words.h"

namespace orvo::ui {
namespace {

constexpr int kParagraphs = 200;
constexpr int kRunesPerParagraph = 300;
constexpr int kQueries = 256;

enum script { ascii = 0, chinese = 1, emoji = 2 };

std::string paragraphOf(script s) {
  std::string out;
  for (int i = 0; i < kRunesPerParagraph; ++i) {
    switch (s) {
      case ascii:
        out += i % 6 == 5 ? ' ' : static_cast<char>('a' + i % 26);
        break;
      case chinese:
        base::AppendRune(out, i % 9 == 8 ? U'，' : static_cast<char32_t>(0x4E00 + i * 7 % 2000));
        break;
      case emoji:
        base::AppendRune(out, i % 3 == 2 ? U' ' : static_cast<char32_t>(0x1F600 + i % 64));
        break;
    }
  }
  return out;
}

// A buffer of kParagraphs equal paragraphs of the script.
struct textOf {
  explicit textOf(script s) : paragraph(paragraphOf(s)) {
    std::string text;
    for (int p = 0; p < kParagraphs; ++p) {
      text += paragraph;
      text += '\n';
    }
    buf.set(text);
    // Positions spread over the text, never on a line feed.
    for (int i = 0; i < kQueries; ++i) {
      int p = (i * 37) % kParagraphs;
      int inside = (i * 101) % kRunesPerParagraph;
      runes.push_back(buf.start(p) + inside);
      units.push_back(buf.utf16At(runes.back()));
      prefixBytes.push_back(
          static_cast<int32_t>(base::ByteOffsetOfRune(paragraph, static_cast<size_t>(inside))));
    }
  }
  std::string paragraph;
  buffer buf;
  std::vector<int> runes;
  std::vector<int> units;
  std::vector<int32_t> prefixBytes;
};

const textOf& fixture(int s) {
  static const textOf* texts[] = {new textOf(ascii), new textOf(chinese), new textOf(emoji)};
  return *texts[s];
}

void BM_ByteOf(benchmark::State& state) {
  const textOf& t = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int r : t.runes) benchmark::DoNotOptimize(t.buf.byteOf(r));
  }
}

void BM_UTF16At(benchmark::State& state) {
  const textOf& t = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int r : t.runes) benchmark::DoNotOptimize(t.buf.utf16At(r));
  }
}

void BM_RuneAtUTF16(benchmark::State& state) {
  const textOf& t = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int u : t.units) benchmark::DoNotOptimize(t.buf.runeAtUTF16(u));
  }
}

// ICU's UTF-16 length of each paragraph prefix (preflighting, no output).
void BM_IcuLength(benchmark::State& state) {
  const textOf& t = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int32_t bytes : t.prefixBytes) {
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8(nullptr, 0, &length, t.paragraph.data(), bytes, &status);
      benchmark::DoNotOptimize(length);
    }
  }
}

// From the start of a paragraph holding one word of range(0) Cyrillic
// letters, to its end and back.
void BM_WordStep(benchmark::State& state) {
  std::string word;
  for (int64_t i = 0; i < state.range(0); ++i) base::AppendRune(word, U'\u0430' + i % 32);
  buffer buf;
  buf.set("x\n" + word + " y");
  for (auto _ : state) {
    int end = nextWord(buf, 2);
    benchmark::DoNotOptimize(prevWord(buf, end));
  }
}

BENCHMARK(BM_ByteOf)->Arg(ascii)->Arg(chinese)->Arg(emoji);
BENCHMARK(BM_UTF16At)->Arg(ascii)->Arg(chinese)->Arg(emoji);
BENCHMARK(BM_RuneAtUTF16)->Arg(ascii)->Arg(chinese)->Arg(emoji);
BENCHMARK(BM_IcuLength)->Arg(ascii)->Arg(chinese)->Arg(emoji);
BENCHMARK(BM_WordStep)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  const char* names[] = {"ASCII", "Chinese", "emoji"};
  for (int s = 0; s < 3; ++s) {
    std::string arg = "/" + std::to_string(s);
    std::string icu = "BM_IcuLength" + arg;
    for (const char* op : {"ByteOf", "UTF16At", "RuneAtUTF16"}) {
      reporter.AddRatio(std::string(op) + " / ICU length, " + names[s],
                        "BM_" + std::string(op) + arg, icu);
    }
  }
  reporter.AddRatio("word step, 10,000 / 1,000 runes", "BM_WordStep/10000", "BM_WordStep/1000");
  return bench::RunBenchmarks(argc, argv, reporter);
}
