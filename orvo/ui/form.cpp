#include "orvo/ui/form.h"

#include <string>

#include "orvo/ui/api_support.h"
#include "orvo/ui/local_values.h"
#include "orvo/ui/node.h"
#include "orvo/ui/runtime.h"

namespace orvo::ui {

void addDescription(node& control, std::string_view text) {
  if (text.empty()) return;
  if (control.description.empty()) {
    control.description = text;
  } else {
    control.description += "\n";
    control.description += text;
  }
}

void addError(node& control, std::string_view text) {
  if (text.empty()) return;
  control.invalid = true;
  std::string joined(text);
  if (!control.description.empty()) joined += "\n" + control.description;
  control.description = std::move(joined);
}

void setSelected(node& n, bool on) {
  n.checked = on ? kChecked : 1;
  if (!on || n.c == nullptr) return;
  n.bg = passAccent(*n.c);
  if (n.fill == kFillLinear || n.fill == kFillConic || n.fill == kFillRadial) n.fill = kFillSolid;
  n.ts.color = n.c->rt->passTheme.AccentText;
  n.ts.set |= kTextColor;
}

void setSplitReset(node& n, float position) {
  if (n.widget != "Split" || n.st == nullptr) return;
  splitResetSettings* s =
      coreLocal<splitResetSettings>(*n.st, Key("splitReset"), [] { return splitResetSettings{}; });
  s->now = position;
  s->nowSet = true;
}

}  // namespace orvo::ui
