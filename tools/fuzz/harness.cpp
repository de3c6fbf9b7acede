#include "tools/fuzz/harness.h"

#include <algorithm>
#include <array>

namespace kuvo::fuzz {

namespace {

constexpr std::array kHarnesses = {
    Harness{"sse", detail::sseStream},
    Harness{"frames", detail::streamFrames},
    Harness{"records", detail::engineRecords},
    Harness{"pairing", detail::pairingString},
    Harness{"credentials", detail::credentialsFile},
    Harness{"markdown", detail::markdownParser},
    Harness{"message", detail::icuMessage},
    Harness{"plural", detail::pluralRules},
    Harness{"catalog", detail::arbCatalog},
    Harness{"png", detail::pngCodec},
    Harness{"images", detail::pictureDecoders},
    Harness{"window_state", detail::windowStateFile},
    Harness{"locale", detail::localeFile},
    Harness{"bridge_argument", detail::bridgeArgument},
    Harness{"update_manifest", detail::updateManifest},
    Harness{"update_delta", detail::updateDelta},
    Harness{"update_patch", detail::updatePatch},
    Harness{"update_archive", detail::updateArchive},
    Harness{"scheme_response", detail::schemeResponse},
    Harness{"relay", detail::relayReply},
    Harness{"cloud_reply", detail::cloudReply},
    Harness{"orca_screen", detail::orcaScreen},
    Harness{"report_files", detail::reportFiles},
    Harness{"pdf", detail::pdfReader},
    Harness{"wav", detail::wavFile},
    Harness{"scheme_host", detail::schemeHost},
    Harness{"update_feed", detail::updateFeed},
    Harness{"update_signature", detail::updateSignature},
    Harness{"plist", detail::propertyList},
    Harness{"config_files", detail::configFiles},
};

}  // namespace

std::span<const Harness> Harnesses() { return kHarnesses; }

const Harness* Find(std::string_view name) {
  auto found = std::ranges::find(kHarnesses, name, &Harness::name);
  return found == kHarnesses.end() ? nullptr : &*found;
}

}  // namespace kuvo::fuzz
