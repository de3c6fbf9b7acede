// Recognising an agent's choice prompt on a terminal screen.

#include <regex>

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

std::optional<Prompt> ParsePrompt(std::span<const std::string> lines) {
  // The arrow mark "❯" may stand before the highlighted option's digit.
  static const std::regex optionLine("^\\s*(?:\xE2\x9D\xAF\\s*)?([1-9])\\.\\s+(.+?)\\s*$");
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
    std::smatch match;
    if (std::regex_match(line, match, optionLine)) {
      prompt.Options.push_back(Option{.Key = match[1].str(), .Text = match[2].str()});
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
