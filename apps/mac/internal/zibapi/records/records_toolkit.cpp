// Field tables of the toolkit records (records_toolkit.h).

#include "apps/mac/internal/zibapi/records/records_toolkit.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// The unnamed pointer only selects the overload by record type; its value is never read. The table
// has static storage, so the returned reference stays valid after the call.
const RecordTable& TableOf(const Toolkit*) {
  using R = Toolkit;
  // kOrNull goes with the std::optional lists, where null has to stay distinct from an empty list.
  static constexpr auto kFields =
      fields<R>(Key<&R::CheckedAt>{"checkedAt"}, Key<&R::Machines, kOrNull>{"machines"},
                Key<&R::Tools, kOrNull>{"tools"});
  static constexpr RecordTable kTable{"zibapi.Toolkit", kFields};
  return kTable;
}

const RecordTable& TableOf(const ToolkitMachine*) {
  using R = ToolkitMachine;
  // For the number TriedAt, empty means 0. CheckedAt has no such flag, so its key does not depend
  // on the value.
  static constexpr auto kFields =
      fields<R>(Key<&R::Name>{"name"}, Key<&R::CheckedAt>{"checkedAt"},
                Key<&R::Manager, kOmitEmpty>{"manager"}, Key<&R::TriedAt, kOmitEmpty>{"triedAt"},
                Key<&R::Error, kOmitEmpty>{"error"});
  static constexpr RecordTable kTable{"zibapi.ToolkitMachine", kFields};
  return kTable;
}

const RecordTable& TableOf(const ToolkitTool*) {
  using R = ToolkitTool;
  static constexpr auto kFields =
      fields<R>(Key<&R::Name>{"name"}, Key<&R::Cells, kOrNull>{"cells"});
  static constexpr RecordTable kTable{"zibapi.ToolkitTool", kFields};
  return kTable;
}

const RecordTable& TableOf(const ToolkitCell*) {
  using R = ToolkitCell;
  // Fork uses kMayBeAbsent and not kOrNull: a cell without a fork has no "fork" key at all, rather
  // than a null one.
  static constexpr auto kFields =
      fields<R>(Key<&R::Version>{"version"}, Key<&R::State>{"state"},
                Key<&R::Latest, kOmitEmpty>{"latest"}, Key<&R::Pinned, kOmitEmpty>{"pinned"},
                Key<&R::Note, kOmitEmpty>{"note"}, Key<&R::Fork, kMayBeAbsent>{"fork"});
  static constexpr RecordTable kTable{"zibapi.ToolkitCell", kFields};
  return kTable;
}

const RecordTable& TableOf(const ToolkitFork*) {
  using R = ToolkitFork;
  static constexpr auto kFields =
      fields<R>(Key<&R::State>{"state"}, Key<&R::Behind, kOmitEmpty>{"behind"},
                Key<&R::Latest, kOmitEmpty>{"latest"}, Key<&R::Note, kOmitEmpty>{"note"});
  static constexpr RecordTable kTable{"zibapi.ToolkitFork", kFields};
  return kTable;
}

// Counts cells and forks independently. For example, a tool that is "behind" on one machine and
// "pinned" on a second, where its fork is "behind", gives 2.
int64_t Toolkit::Upgrades() const {
  int64_t upgrades = 0;
  for (const ToolkitTool& tool : Items(Tools)) {
    // Cells is empty when the JSON held null, and must not be dereferenced then.
    if (!tool.Cells) continue;
    for (const auto& [machine, cell] : *tool.Cells) {
      if (cell.State == "behind") ++upgrades;
      if (cell.Fork && cell.Fork->State == "behind") ++upgrades;
    }
  }
  return upgrades;
}

// These explicit instantiations emit the codec members here, where the TableOf overloads are
// defined. A record added above needs its own line.
template struct detail::RecordCodec<Toolkit>;
template struct detail::RecordCodec<ToolkitMachine>;
template struct detail::RecordCodec<ToolkitTool>;
template struct detail::RecordCodec<ToolkitCell>;
template struct detail::RecordCodec<ToolkitFork>;

}  // namespace kuvo::zibapi
