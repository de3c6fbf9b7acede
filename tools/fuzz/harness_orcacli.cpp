// What the terminal application shows: the screen its command line reads
// back as JSON, and the agent's choice prompt found on a screen's lines.

#include <string>
#include <vector>

#include "apps/mac/internal/orcacli/client.h"
#include "base/context.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

// The properties every prompt found keeps.
std::string checkPrompt(std::span<const std::string> lines) {
  std::optional<orcacli::Prompt> prompt = orcacli::ParsePrompt(lines);
  if (!prompt) return "";
  if (prompt->Options.empty()) return "a prompt without options";
  for (const orcacli::Option& option : prompt->Options) {
    if (option.Key.size() != 1 || option.Key[0] < '1' || option.Key[0] > '9')
      return "an option key other than one digit: " + option.Key;
    if (!prompt->Has(option.Key, option.Text)) return "a prompt lacks its own option";
  }
  if (const orcacli::Option* yes = prompt->Approve(); yes != nullptr && yes->Text != "Yes")
    return "an approval that does not read Yes";
  return "";
}

}  // namespace

std::string orcaScreen(std::string_view input) {
  // The screen as the command line prints it.
  const orcacli::Client orca{
      .Run =
          [&](const base::Context&, const std::string&, const std::vector<std::string>&) {
            return orcacli::RunOutput{.Output = std::string(input)};
          },
      .Resolve = [] { return base::Result<std::string>("/usr/local/bin/orca"); },
  };
  base::Result<std::vector<std::string>> lines = orca.Read(base::Background(), "term_ab12");
  if (lines) {
    if (lines->size() > 20) return "more than 20 screen lines";
    if (std::string broken = checkPrompt(*lines); !broken.empty()) return broken;
  }
  // The same bytes as screen lines.
  std::vector<std::string> raw;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    raw.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return checkPrompt(raw);
}

}  // namespace kuvo::fuzz::detail
