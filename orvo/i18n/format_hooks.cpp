#include "orvo/i18n/format_hooks.h"

#include <atomic>

namespace orvo::i18n::detail {

namespace {

std::atomic<DateHook> g_dateHook{nullptr};
std::atomic<CurrencyHook> g_currencyHook{nullptr};

}  // namespace

void installFormatHooks(DateHook date, CurrencyHook currency) {
  g_currencyHook.store(currency, std::memory_order_release);
  g_dateHook.store(date, std::memory_order_release);
}

DateHook dateHook() { return g_dateHook.load(std::memory_order_acquire); }

CurrencyHook currencyHook() { return g_currencyHook.load(std::memory_order_acquire); }

void linkFormats() {
  if (dateHook()) return;
  // TODO(#13): install formatDate and CurrencyOf here; until the date and
  // currency formatters exist, times print in RFC 3339 form and currency
  // tokens are ignored, as message formatting does without hooks.
}

}  // namespace orvo::i18n::detail
