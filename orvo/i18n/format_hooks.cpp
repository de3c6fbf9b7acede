/*
 * Keeps the two formatter pointers in process-wide atomics, null until installed.
 */
#include "orvo/i18n/format_hooks.h"

#include <atomic>

#include "orvo/i18n/currency.h"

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
  // The date hook is stored last, so testing it covers both. Threads that race past this test
  // store the same pointers, which does no harm.
  if (dateHook()) return;
  installFormatHooks(&formatDate, &CurrencyOf);
}

}  // namespace orvo::i18n::detail
