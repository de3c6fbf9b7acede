// Recognising an agent's choice prompt on a terminal screen.

#include "apps/mac/internal/orcacli/client.h"
#include "base/ascii.h"

namespace kuvo::orcacli {

const Option* Prompt::Approve() const {
  for (const Option& option : Options) {
    if (option.Text == "Yes") return &option;
  }
  return nullptr;
}

const Option* Prompt::Always() const {
  for (const Option& option : Options) {
    for (std::string_view start :
         {"Yes, and always allow", "Yes, allow all", "Yes, and don't ask again"}) {
      if (option.Text.starts_with(start)) return &option;
    }
  }
  return nullptr;
}

bool Prompt::Has(std::string_view key, std::string_view text) const {
  for (const Option& option : Options) {
    if (option.Key == key && option.Text == text) return true;
  }
  return false;
}

namespace {

std::string_view skipSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && base::IsSpace(s[i])) ++i;
  return s.substr(i);
}

// An option line: white space, the arrow mark "❯" that may stand before the
// highlighted option's digit, a digit 1 to 9, a full stop, white space and a
// text. Scanned by hand: the screen is the agent's output, and a pattern
// matcher that recurses per byte would let one long line exhaust a thread's
// stack.
std::optional<Option> optionLine(std::string_view line) {
  constexpr std::string_view kArrow = "\xE2\x9D\xAF";
  std::string_view rest = skipSpace(line);
  if (rest.starts_with(kArrow)) rest = skipSpace(rest.substr(kArrow.size()));
  if (rest.size() < 3 || rest[0] < '1' || rest[0] > '9' || rest[1] != '.' ||
      !base::IsSpace(rest[2])) {
    return std::nullopt;
  }
  const std::string_view text = base::TrimASCIISpace(rest.substr(2));
  if (text.empty()) return std::nullopt;
  return Option{.Key = std::string(1, rest[0]), .Text = std::string(text)};
}

}  // namespace

std::optional<Prompt> ParsePrompt(std::span<const std::string> lines) {
  size_t question = lines.size();
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].find("Do you want to") != std::string::npos) {
      question = i;
      break;
    }
  }
  if (question == lines.size()) return std::nullopt;
  Prompt prompt;
  for (size_t i = question + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find("Esc to cancel") != std::string::npos) break;
    if (std::optional<Option> option = optionLine(line)) {
      prompt.Options.push_back(std::move(*option));
      continue;
    }
    const std::string_view trimmed = base::TrimASCIISpace(line);
    if (!trimmed.empty() && !prompt.Options.empty()) {
      prompt.Options.back().Text += ' ';
      prompt.Options.back().Text += trimmed;
    }
  }
  if (prompt.Options.empty()) return std::nullopt;
  return prompt;
}

}  // namespace kuvo::orcacli
