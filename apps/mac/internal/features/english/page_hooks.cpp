// The page's hooks for the panels of a later version: course building with
// its entry on the free-practice card, the companions card and its settings,
// the sentence-blocks panel with its button on today's card, and the memory
// card of the practice screen. Each draws nothing and says once on the
// standard logger that its facility is not available.

#include <fmt/format.h>

#include "apps/mac/internal/features/english/page.h"
#include "base/print_once.h"

namespace kuvo::features::english {

namespace {

void panelAbsent(std::string_view what) {
  base::PrintOnce(fmt::format("english: {} is not available in this version", what));
}

}  // namespace

void page::buildPanel(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("course building");
}

void page::buildEntry(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("course building");
}

void page::blocksPanel(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("the sentence-blocks panel");
}

void page::blocksButton(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("the sentence-blocks panel");
}

void page::memoryCard(orvo::ui::Context&, const Question&, const features::Colors&) {
  panelAbsent("the memory card");
}

void page::circle(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("the practice circle");
}

void page::circleSettings(orvo::ui::Context&, const features::Colors&) {
  panelAbsent("the practice circle");
}

void page::keepCircleName() { panelAbsent("the practice circle"); }

}  // namespace kuvo::features::english
