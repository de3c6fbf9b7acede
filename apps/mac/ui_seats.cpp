#include "apps/mac/ui_seats.h"

#include <algorithm>

#include "apps/mac/formatting.h"
#include "apps/mac/nav.h"
#include "apps/mac/palette.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void seatSection(const ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content) {
  palette p = colors(ctx);
  ui::Column(ctx).Gap(8).FillWidth().Children([&] {
    ui::Text(ctx, title).FontSize(13.5f).Bold().TextColor(p.inkStrong);
    if (!note.empty()) ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
    navGroup(ctx, content);
  });
}

std::vector<zibapi::ModelOption> seatModelOptions(
    const modelOptions& claude, const modelOptions& codex,
    const std::optional<std::map<std::string, modelOptions>>& perSeat, const zibapi::Seat& seat) {
  if (perSeat) {
    if (auto it = perSeat->find(seat.Name); it != perSeat->end()) {
      return it->second.value_or(std::vector<zibapi::ModelOption>{});
    }
  }
  std::string model = seat.Model.value_or("");
  if (seat.Local || seat.Adapter == "zoz") {
    if (model.empty()) return {};
    return {zibapi::ModelOption{.ID = model, .Label = model}};
  }
  bool isCodex = seat.Adapter == "codex";
  std::vector<zibapi::ModelOption> list =
      (isCodex ? codex : claude).value_or(std::vector<zibapi::ModelOption>{});
  if (model.empty()) return list;
  if (std::ranges::any_of(list, [&](const zibapi::ModelOption& o) { return o.ID == model; })) {
    return list;
  }
  std::vector<std::string> efforts{"low", "medium", "high", "xhigh", "max"};
  if (isCodex) efforts.push_back("ultra");
  std::vector<zibapi::ModelOption> out{zibapi::ModelOption{
      .ID = model, .Label = modelName(seat.Model, model), .Efforts = std::move(efforts)}};
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

}  // namespace kuvo::mac
