#pragma once

// API: the engine operations the state model calls. The engine client of
// zibapi implements it through ClientAPI; tests give a scripted engine.
// Operations are added here as the areas that call them are built.
//
// Thread contract: implementations are shared by many tasks and must be safe
// for concurrent calls.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/credentials.h"
#include "apps/mac/internal/zibapi/device_replies.h"
#include "apps/mac/internal/zibapi/events.h"
#include "apps/mac/internal/zibapi/forward.h"
#include "apps/mac/internal/zibapi/records_pending.h"
#include "apps/mac/internal/zibapi/records_seats.h"
#include "apps/mac/internal/zibapi/records_task_detail.h"
#include "apps/mac/internal/zibapi/records_tasks.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::appstate {

class RelayReader;

class API {
 public:
  virtual ~API() = default;
  // The optional interface that reads the engine's relay details; null when
  // this engine link does not offer it.
  virtual RelayReader* relayReader() { return nullptr; }
  // This device's standing with the engine.
  [[nodiscard]] virtual base::Result<zibapi::MeResponse> Me(const base::Context& ctx) = 0;
  // Follows the event stream until a fatal refusal or the end of ctx.
  [[nodiscard]] virtual base::Error Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) = 0;
  // The pending approvals and questions.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context& ctx) = 0;
  // The task list.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) = 0;
  // Seats, main seat, roles, plan and models.
  [[nodiscard]] virtual base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) = 0;
  // The folders that tasks use.
  [[nodiscard]] virtual base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context& ctx) = 0;
  // Claims a pairing code for this signer's key under `name`.
  [[nodiscard]] virtual base::Result<zibapi::PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                                                std::string_view name) = 0;
};

// Reads the relay details the engine offers for reaching it from afar.
class RelayReader {
 public:
  virtual ~RelayReader() = default;
  // The details, or none when the engine has no relay.
  [[nodiscard]] virtual base::Result<std::optional<zibapi::RelayInfo>> Relay(const base::Context& ctx) = 0;
};

// The engine client as an API.
class ClientAPI final : public API {
 public:
  explicit ClientAPI(std::unique_ptr<zibapi::Client> client);
  ~ClientAPI() override;
  base::Result<zibapi::MeResponse> Me(const base::Context& ctx) override;
  base::Error Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) override;
  base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context& ctx) override;
  base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) override;
  base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) override;
  base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context& ctx) override;
  base::Result<zibapi::PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                          std::string_view name) override;
  zibapi::Client& client() { return *client_; }

 private:
  std::unique_ptr<zibapi::Client> client_;
};

}  // namespace kuvo::appstate
