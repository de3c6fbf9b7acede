/*
 * Runs a view's menu description in two modes that share one menuRun. When collecting, it fills
 * the platform menu and records labels and commands by number; when replaying a choice, it only
 * counts, and Chosen compares number and label with the choice. Both modes must take numbers in
 * the same order, so number() is called before any test for collecting.
 */
#include "orvo/ui/widgets/menu.h"

#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {

// [SECTION] Items

MenuItem& MenuItem::Disabled(bool disabled) {
  // Kept in the item too, because p_ is null in a replay and Chosen must still refuse; call it
  // before Chosen in a chain.
  disabled_ = disabled;
  if (p_ != nullptr) p_->Enabled = !disabled;
  return *this;
}

MenuItem& MenuItem::Checked(bool checked) {
  // Checked and Radio set the same Type, so the later call wins. A submenu must keep its own type.
  if (p_ != nullptr && !sub_) {
    p_->Type = platform::MenuItemType::kCheckbox;
    p_->Checked = checked;
  }
  return *this;
}

MenuItem& MenuItem::Radio(bool on) {
  if (p_ != nullptr && !sub_) {
    p_->Type = platform::MenuItemType::kRadio;
    p_->Checked = on;
  }
  return *this;
}

MenuItem& MenuItem::Icon(const MenuIcon* icon) {
  if (p_ != nullptr && icon != nullptr)
    p_->Icon = std::make_shared<platform::MenuIcon>(icon->PlatformMenuIcon());
  return *this;
}

MenuItem& MenuItem::Shortcut(platform::Modifiers mods, platform::Key key) {
  if (p_ != nullptr) p_->Accelerator = accelerator(mods, key);
  return *this;
}

bool MenuItem::Chosen() {
  if (run_ == nullptr || run_->collect || disabled_ || sub_) return false;
  // If the choice was 2, "Rename", and item 2 is now "Open", neither matches and nothing runs.
  if (seq_ != run_->choice || label_ != run_->label) return false;
  run_->chosen = true;
  return true;
}

// [SECTION] The builder

int Menu::number() {
  run_->seq++;
  // Adds one slot per number, so back() belongs to the number just taken.
  if (run_->collect) {
    run_->labels.emplace_back();
    run_->commands.emplace_back();
  }
  return run_->seq;
}

MenuItem Menu::Item(std::string_view label) {
  MenuItem item;
  item.run_ = run_;
  item.seq_ = number();
  item.label_ = label;
  if (menu_ != nullptr) {
    run_->labels.back() = label;
    item.p_ = std::make_shared<platform::MenuItem>();
    item.p_->ID = item.seq_;
    item.p_->Label = label;
    menu_->Items.push_back(item.p_);
  }
  return item;
}

void Menu::Separator() {
  int seq = number();
  if (menu_ == nullptr) return;
  auto p = std::make_shared<platform::MenuItem>();
  p->ID = seq;
  p->Type = platform::MenuItemType::kSeparator;
  menu_->Items.push_back(std::move(p));
}

MenuItem Menu::Submenu(std::string_view label, const std::function<void(Menu*)>& build) {
  MenuItem item;
  item.run_ = run_;
  // Taken before the children are built: a submenu numbered 3 has its first child at 4.
  item.seq_ = number();
  item.label_ = label;
  item.sub_ = true;
  std::shared_ptr<platform::Menu> child;
  if (menu_ != nullptr) {
    item.p_ = std::make_shared<platform::MenuItem>();
    item.p_->ID = item.seq_;
    item.p_->Type = platform::MenuItemType::kSubmenu;
    item.p_->Label = label;
    child = std::make_shared<platform::Menu>();
    child->RightToLeft = menu_->RightToLeft;
    item.p_->Submenu = child;
    menu_->Items.push_back(item.p_);
  }
  // Lives only during this call, so build must not keep the pointer. In a replay child is null,
  // and the nested items are only counted.
  Menu sub(run_, child, rt_, text_);
  if (build) build(&sub);
  return item;
}

void Menu::EditItems() {
  if (rt_ == nullptr || text_ == nullptr || text_->editor == nullptr) return;
  for (const editItem& e : editCommands(*rt_, *text_)) {
    int seq = number();
    // Skips after counting, so application items behind these keep their numbers in a replay.
    if (menu_ == nullptr) continue;
    auto p = std::make_shared<platform::MenuItem>();
    p->ID = seq;
    if (e.name.empty()) {
      p->Type = platform::MenuItemType::kSeparator;
    } else {
      p->Label = e.label;
      p->Enabled = e.on;
      run_->labels.back() = e.label;
      run_->commands.back() = e.name;
    }
    menu_->Items.push_back(std::move(p));
  }
}

}  // namespace orvo::ui
