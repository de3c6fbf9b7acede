#include <algorithm>
#include <cmath>
#include <utility>

#include "orvo/menu.h"
#include "orvo/window/registry.h"
#include "orvo/window/window.h"

namespace orvo {

bool Window::IsVisible() {
  return get([](platform::Window& n) { return n.IsVisible(); });
}

std::string Window::Title() {
  // The stored title: what the platform shows may carry an edited mark.
  return get([this](platform::Window&) { return title_; });
}

void Window::SetTitle(const std::string& title) {
  run([&](platform::Window& n) {
    title_ = title;
    n.SetTitle(title);
  });
}

void Window::SetOpacity(double opacity) {
  // Unlike the option at creation, 0 here means fully transparent.
  double value = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
  run([&](platform::Window& n) { n.SetOpacity(value); });
}

double Window::Opacity() {
  return get([](platform::Window& n) { return n.Opacity(); });
}

void Window::SetProgressBar(ProgressBar progress) {
  double value = std::isnan(progress.Value) ? 0 : std::clamp(progress.Value, 0.0, 1.0);
  if (progress.State.empty() && value > 0) progress.State = "normal";
  run([&](platform::Window& n) { n.SetProgressBar(progress.State, value); });
}

base::Result<void> Window::SetBackgroundColor(std::string_view text) {
  base::Result<Background> pair = parseBackground(text);
  if (!pair) return base::Fail(pair.error());
  run([&](platform::Window& n) {
    background_ = *pair;
    n.SetBackgroundColor(*backgroundColor());
  });
  return base::Ok();
}

base::Result<void> Window::SetVibrancyTint(std::string_view text) {
  base::Result<std::optional<Background>> pair = backgroundOption(text);
  if (!pair) return base::Fail(pair.error());
  run([&](platform::Window& n) {
    vibrancyTint_ = *pair;
    std::optional<platform::Color> tint = vibrancyTintColor();
    n.SetVibrancyTint(tint ? &*tint : nullptr);
  });
  return base::Ok();
}

void Window::SetActiveAppearance(bool active) {
  run([&](platform::Window& n) {
    keepActive_ = active;
    n.SetActiveAppearance(active);
    scheduleActive();
  });
}

void Window::SetMenu(std::shared_ptr<orvo::Menu> menu) {
  App().onMain([&] {
    menu_ = std::move(menu);
    if (native_ == nullptr) return;
    if (menu_ == nullptr) {
      native_->SetMenu(nullptr);
    } else {
      native_->SetMenu(snapshot(*menu_).get());
    }
  });
}

std::shared_ptr<orvo::Menu> Window::Menu() {
  return App().onMainValue([&] { return menu_; });
}

}  // namespace orvo
