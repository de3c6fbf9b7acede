/*
 * Keeps the table of harnesses outside the readers' group and joins it with theirs for lookup by
 * name. Harnesses builds the joined list once, and Find searches that list, so an entry added to
 * either table is found without further registration.
 */
#include "tools/fuzz/harness.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kuvo::fuzz {

namespace {

// Names must differ from the readers' too: Find returns the first match, and the readers come
// first.
constexpr std::array kOthers = {
    Harness{"message", detail::icuMessage},
    Harness{"plural", detail::pluralRules},
    Harness{"catalog", detail::arbCatalog},
    Harness{"window_state", detail::windowStateFile},
    Harness{"locale", detail::localeFile},
    Harness{"bridge_argument", detail::bridgeArgument},
    Harness{"scheme_response", detail::schemeResponse},
    Harness{"cloud_reply", detail::cloudReply},
    Harness{"orca_screen", detail::orcaScreen},
    Harness{"report_files", detail::reportFiles},
    Harness{"pdf", detail::pdfReader},
    Harness{"wav", detail::wavFile},
    Harness{"scheme_host", detail::schemeHost},
    Harness{"plist", detail::propertyList},
    Harness{"config_files", detail::configFiles},
    Harness{"font_layout", detail::fontLayout},
    Harness{"search_words", detail::searchWords},
    Harness{"code_lexers", detail::codeLexers},
    Harness{"markdown_view", detail::markdownView},
    Harness{"text_editing", detail::textEditing},
};

}  // namespace

std::span<const Harness> OtherHarnesses() { return kOthers; }

std::span<const Harness> Harnesses() {
  static const std::vector<Harness> all = [] {
    // Begin and end come from separate calls, so ReaderHarnesses must return a view of the same
    // storage each time.
    std::vector<Harness> both(ReaderHarnesses().begin(), ReaderHarnesses().end());
    both.insert(both.end(), kOthers.begin(), kOthers.end());
    return both;
  }();
  return all;
}

const Harness* Find(std::string_view name) {
  std::span<const Harness> all = Harnesses();
  auto found = std::ranges::find(all, name, &Harness::name);
  // Points into the static list, which is never changed once built, so callers may keep it.
  return found == all.end() ? nullptr : &*found;
}

}  // namespace kuvo::fuzz
