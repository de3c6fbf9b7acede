#pragma once

// The English-practice feature as the navigation sees it: the feature entry
// and the page behind it. The page owns the practice model and draws, every
// frame, what the model's state calls for: the loading note, the entry
// screen, the practice screen with its answer row and effects, the done
// screen or the settings panel. Key presses in its focused column become
// model operations; Escape closes the open panel before it leaves a round.
//
//   const features::Feature& f = Entry();
//   std::shared_ptr<features::Page> p = f.New(fc);
//   p->Shown();
//   p->View(ctx, colors);  // every frame while visible
//
// Around the practice it draws four smaller panels: the blocks panel
// (blocks.cpp), course building (builds.cpp), the companions card and its
// settings (circle.cpp) and the memory card (memory.cpp).
//
// Thread contract: UI thread only, except the key-pack load that Shown starts
// on a background task (the sound object guards itself).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/features/english/model.h"
#include "apps/mac/internal/features/features.h"
#include "base/clock.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::features::english {

// The feature's entry in the navigation's table.
const features::Feature& Entry();

class page final : public features::Page {
 public:
  // A page over a new model with the system clock and the settings file in
  // the user's configuration folder.
  explicit page(features::Context fc);
  // The same with the model's options and the settings file given (tests,
  // the checks under X).
  page(features::Context fc, Model::Options options, const std::string& settingsFile);

  void Hidden() override;
  void Shown() override;
  void View(orvo::ui::Context& ui, features::Colors colors) override;

  // The raw input handler of the page's column: true consumes the event.
  bool input(const orvo::ui::InputEvent& ev);
  void escape();

  std::unique_ptr<Model> m;
  int64_t turn = 0;
  bool focus = true;
  bool buildOpen = false;
  bool settings = false;
  bool reveal = false;
  int64_t seenTurn = -1;
  int64_t seenWrongs = 0;
  int64_t seenCombo = 0;
  bool shake = false;
  bool bump = false;
  int64_t active = 0;
  bool blocks = false;
  int64_t blocksAt = 0;
  std::map<std::string, std::vector<int64_t>> picks;

  // The parts of the practice screen.
  void practice(orvo::ui::Context& ui, const features::Colors& c);
  void top(orvo::ui::Context& ui, const features::Colors& c);
  void combo(orvo::ui::Context& ui, const features::Colors& c);
  void prompt(orvo::ui::Context& ui, const Question& q, const features::Colors& c);
  void toolbar(orvo::ui::Context& ui, const features::Colors& c);

  // The answer row (slots.cpp).
  void slots(orvo::ui::Context& ui, const Question& q, const features::Colors& c);
  // token: the word's token, or null; ipaLine: whether the row has a line of
  // pronunciations. The row reads them once, since each read goes over the
  // whole answer.
  void slot(orvo::ui::Context& ui, const Question& q, int64_t i, const std::string& shown,
            const Token* token, bool ipaLine, const features::Colors& c);

  // The entry screen, the done screen and the settings panel (cards.cpp).
  void entry(orvo::ui::Context& ui, const features::Colors& c);
  void done(orvo::ui::Context& ui, const features::Colors& c);
  void settingsPanel(orvo::ui::Context& ui, const features::Colors& c);

  // The blocks panel and its button on today's card (blocks.cpp).
  void blocksPanel(orvo::ui::Context& ui, const features::Colors& c);
  void blocksButton(orvo::ui::Context& ui, const features::Colors& c);
  // Course building: the new-course button with the job list, the jobs, and
  // the full-page panel (builds.cpp).
  void buildEntry(orvo::ui::Context& ui, const features::Colors& c);
  void buildJobs(orvo::ui::Context& ui, const features::Colors& c);
  void buildPanel(orvo::ui::Context& ui, const features::Colors& c);
  // The memory card under the question (memory.cpp).
  void memoryCard(orvo::ui::Context& ui, const Question& q, const features::Colors& c);
  // The companions card, the name form and the settings section (circle.cpp).
  void circle(orvo::ui::Context& ui, const features::Colors& c);
  void circleName(orvo::ui::Context& ui, bool first, const features::Colors& c);
  void circleSettings(orvo::ui::Context& ui, const features::Colors& c);
  // Before the settings panel opens: the companions profile's saved name
  // becomes the name the panel edits.
  void keepCircleName();

 private:
  void bookkeeping();
  void openSettings();

  std::function<void(std::function<void()>)> run_;
};

// Widgets shared by the page's screens and panels.
orvo::ui::Element iconButton(orvo::ui::Context& ui, std::string_view key, const orvo::ui::SVG& icon,
                             std::string_view label, const features::Colors& c);
orvo::ui::Element tool(orvo::ui::Context& ui, std::string_view key, const orvo::ui::SVG& icon,
                       std::string_view label, std::string_view shortcut,
                       const features::Colors& c);
void note(orvo::ui::Context& ui, std::string_view text, const features::Colors& c);

orvo::ui::Element card(orvo::ui::Context& ui, const std::function<void()>& build,
                       const features::Colors& c);
orvo::ui::Element wide(orvo::ui::Context& ui, std::string_view key, std::string_view label,
                       bool primary, const features::Colors& c);
bool pick(orvo::ui::Context& ui, std::string_view key, std::string_view label, std::string* id,
          const std::vector<Pick>& options, const features::Colors& c);
void toggle(orvo::ui::Context& ui, std::string_view key, std::string_view label, bool* on,
            const features::Colors& c);
void section(orvo::ui::Context& ui, std::string_view title, const features::Colors& c);
void stat(orvo::ui::Context& ui, std::string_view value, std::string_view label,
          const features::Colors& c);

// One companion's row of the companions card.
void circlePeer(orvo::ui::Context& ui, std::string_view key, std::string_view name, bool online,
                bool active, int64_t today, int64_t streak, const features::Colors& c);
// The memory card's four block colours, in order.
std::vector<orvo::ui::Color> memoryColors(const features::Colors& c);

// The day's figures line of the entry screen.
std::string statLine(const std::optional<Today>& today);
// A round's duration as the done screen shows it.
std::string clock(int64_t seconds);

// The combo badge's tone: 0 below 10, 1 up to 34, 2 from 35.
int ComboTone(int64_t n);

// The right margin that keeps a word's trailing punctuation of chars
// characters clear of the next slot, at the word size.
float punctMargin(int64_t chars, float wordSize);

// One confetti piece of a burst.
struct spark {
  float x = 0, y = 0, w = 0, h = 0;
  orvo::ui::Color color;
};
// Hands fn each piece of the burst for the rights count at t seconds after
// the right answer over the box (x, y, w, h), computed afresh without keeping
// anything; false, and no piece, when rights is 0 or t is outside [0, 1.1].
bool eachSpark(int64_t rights, double t, bool last, float x, float y, float w, float h,
               const features::Colors& c, const std::function<void(const spark&)>& fn);
// The same pieces as a list.
std::vector<spark> sparkPieces(int64_t rights, double t, bool last, float x, float y, float w,
                               float h, const features::Colors& c);
// The confetti layer over its parent.
void sparks(orvo::ui::Context& ui, int64_t rights, base::TimePoint rightAt, bool last,
            const features::Colors& c);

}  // namespace kuvo::features::english
