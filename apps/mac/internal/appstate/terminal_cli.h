#pragma once

// TerminalCLI: what the state model asks of the terminal application in
// which agent sessions run. OrcaTerminal gives it through the Orca client;
// tests may give their own.
//
// Thread contract: implementations are called from several tasks at once.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/orcacli/client.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::appstate {

class TerminalCLI {
 public:
  virtual ~TerminalCLI() = default;
  // The terminal's last screen lines, at most 20.
  [[nodiscard]] virtual base::Result<std::vector<std::string>> Read(const base::Context& ctx,
                                                                    std::string_view handle) = 0;
  // Types the text and submits it.
  [[nodiscard]] virtual base::Result<void> Send(const base::Context& ctx, std::string_view handle,
                                                std::string_view text) = 0;
  // Presses one digit key.
  [[nodiscard]] virtual base::Result<void> Key(const base::Context& ctx, std::string_view handle,
                                               std::string_view key) = 0;
  // Presses Escape.
  [[nodiscard]] virtual base::Result<void> Interrupt(const base::Context& ctx,
                                                     std::string_view handle) = 0;
  [[nodiscard]] virtual base::Result<void> Close(const base::Context& ctx,
                                                 std::string_view handle) = 0;
  // Brings the terminal to the front.
  [[nodiscard]] virtual base::Result<void> Switch(const base::Context& ctx,
                                                  std::string_view handle) = 0;
};

// The Orca client as the state model's terminal.
class OrcaTerminal final : public TerminalCLI {
 public:
  explicit OrcaTerminal(orcacli::Client client) : client_(std::move(client)) {}
  base::Result<std::vector<std::string>> Read(const base::Context& ctx,
                                              std::string_view handle) override {
    return client_.Read(ctx, handle);
  }
  base::Result<void> Send(const base::Context& ctx, std::string_view handle,
                          std::string_view text) override {
    return client_.Send(ctx, handle, text);
  }
  base::Result<void> Key(const base::Context& ctx, std::string_view handle,
                         std::string_view key) override {
    return client_.Key(ctx, handle, key);
  }
  base::Result<void> Interrupt(const base::Context& ctx, std::string_view handle) override {
    return client_.Interrupt(ctx, handle);
  }
  base::Result<void> Close(const base::Context& ctx, std::string_view handle) override {
    return client_.Close(ctx, handle);
  }
  base::Result<void> Switch(const base::Context& ctx, std::string_view handle) override {
    return client_.Switch(ctx, handle);
  }

 private:
  const orcacli::Client client_;
};

}  // namespace kuvo::appstate
