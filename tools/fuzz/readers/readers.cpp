/*
 * Lists the reader harnesses in one constant table and hands it out as a span, from which the
 * replay test makes its cases.
 */
#include <array>

#include "tools/fuzz/harness.h"

namespace kuvo::fuzz {

namespace {

// Each name is also the harness's folder under tools/fuzz/corpus and its test name, so it must be
// unique, use only letters, digits and underscores, and change together with the folder.
constexpr std::array kReaders = {
    Harness{"sse", detail::sseStream},
    Harness{"frames", detail::streamFrames},
    Harness{"records", detail::engineRecords},
    Harness{"resent_lists", detail::resentLists},
    Harness{"pairing", detail::pairingString},
    Harness{"credentials", detail::credentialsFile},
    Harness{"markdown", detail::markdownParser},
    Harness{"png", detail::pngCodec},
    Harness{"images", detail::pictureDecoders},
    Harness{"update_manifest", detail::updateManifest},
    Harness{"update_delta", detail::updateDelta},
    Harness{"update_patch", detail::updatePatch},
    Harness{"update_archive", detail::updateArchive},
    Harness{"relay", detail::relayReply},
    Harness{"update_feed", detail::updateFeed},
    Harness{"update_signature", detail::updateSignature},
};

}  // namespace

std::span<const Harness> ReaderHarnesses() { return kReaders; }

}  // namespace kuvo::fuzz
