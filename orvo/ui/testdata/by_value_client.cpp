// A text-input client handed to HandleTextInput by value (built by the
// CompileCheck test; with KUVO_WITHIN_LIMITS it is handed over shared and
// builds).
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "orvo/ui/api_gen.h"

// expect-error: ui: HandleTextInput requires a pointer client

namespace orvo::ui {

class valueClient : public TextInputClient {
 public:
  TextInputBounds BoundsForRange(platform::TextRange) override { return {}; }
  std::pair<int, bool> IndexForPoint(float, float) override { return {0, false}; }
  std::pair<platform::TextRange, bool> MarkedRange() override { return {{}, false}; }
  void ReplaceText(const platform::TextRange*, std::string_view) override {}
  platform::TextSelection Selection() override { return {}; }
  void SetMarkedText(const platform::TextRange*, std::string_view, platform::TextRange) override {}
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange r) override {
    return {"", r};
  }
  void UnmarkText() override {}
};

void handOver(Element e) {
#if defined(KUVO_WITHIN_LIMITS)
  e.HandleTextInput(std::make_shared<valueClient>());
  e.HandleTextInput(nullptr);
#else
  e.HandleTextInput(valueClient());
#endif
}

}  // namespace orvo::ui
