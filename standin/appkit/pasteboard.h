#pragma once

// The general pasteboard with the behaviour the program depends on: items
// that carry types and data, items whose data a provider object makes only
// when a type is read (pasteboard:item:provideDataForType:), the provider
// told pasteboardFinishedWithDataProvider: once the content it serves is
// cleared or replaced, and a change count that moves with every
// clearContents. Text types read through stringForType:, the UTF-16 plain
// text types decoded from their UTF-16 bytes; "NSFilenamesPboardType"
// answers propertyListForType: with a list of paths.
//
// With an X display the pasteboard is also X's CLIPBOARD (x11_clipboard.h):
// writing through the pasteboard's methods makes this process its owner,
// and reading through them first takes in what another X program copied.
//
// Tests stand in for other applications: they copy content onto the
// pasteboard, paste a type as another program would (which runs this
// process's providers), and make the next writeObjects: fail.
//
// NSBitmapImageRep decodes PNG and TIFF data (imageRepWithData:) and writes
// PNG (representationUsingType:properties: with 4).
//
// Thread contract: main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::appkit {

// One type of a pasteboard item and its bytes.
struct PasteboardEntry {
  std::string type;
  std::string bytes;
  bool operator==(const PasteboardEntry&) const = default;
};

// Replaces the pasteboard's content as another application's copy does: one
// item per list of entries.
void CopyAsOtherApplication(const std::vector<std::vector<PasteboardEntry>>& items);
// Replaces the content with one item listing paths under "NSFilenamesPboardType".
void CopyFileNamesAsOtherApplication(const std::vector<std::string>& paths);
// The data of the first item offering type, as another application pasting it
// gets it (a provider of this process runs now); none when no item offers it.
std::optional<std::string> PasteAsOtherApplication(std::string_view type);
// The next writeObjects: answers NO and writes nothing.
void RefuseNextPasteboardWrite();
// The types the content offers, without asking any provider.
std::vector<std::string> PasteboardTypes();

// A new (+1) pasteboard of its own, as a dragging pasteboard is, holding one
// item per list of entries; it takes no part in X's CLIPBOARD.
darwin::Id NewPasteboardOf(const std::vector<std::vector<PasteboardEntry>>& items);
// The same holding the given NSPasteboardItems (an NSArray), as AppKit puts
// a drag's items on the dragging pasteboard.
darwin::Id NewPasteboardWithItems(darwin::Id items);
std::int64_t PasteboardChangeCount();

// TIFF bytes (RGBA, 8 bits per sample) of a width by height picture whose
// pixels are given in rows of RGBA bytes.
std::string TiffOf(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace standin::appkit
