/*
 * Implements errors as a chain of immutable, shared nodes: each handle points at a Rep, whose
 * cause is the next handle, and a null handle ends the chain. Wrap and WithDetail put a new node
 * in front, so the old one keeps its identity and Is can still find it. Fatal stands apart and
 * ends the process.
 */
#include "base/error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/fatal_hook.h"

namespace base {

namespace {
// Allocated once and not freed, so the returned reference stays valid even while other statics are
// being destroyed at exit.
const std::string& emptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}
const Error& nullError() {
  static const Error* null = new Error();
  return *null;
}
}  // namespace

// Rep can hold an Error by value because an Error is just a shared_ptr to Rep, which may point to
// an incomplete type.
struct Error::Rep {
  std::string message;
  Error cause;
  const void* tag = nullptr;
  std::shared_ptr<const void> payload;
};

const void* Error::payloadIf(const void* tag) const {
  // The tag match is what makes the static_cast in Payload<T> valid.
  if (!rep_ || rep_->tag != tag) return nullptr;
  return rep_->payload.get();
}

Error::Error(std::string message, Error cause, const void* tag, std::shared_ptr<const void> payload)
    : rep_(std::make_shared<const Rep>(
          Rep{std::move(message), std::move(cause), tag, std::move(payload)})) {}

Error Error::New(std::string message) {
  return Error(std::move(message), Error(), nullptr, nullptr);
}

Error Error::Wrapping(std::string message, Error cause) {
  return Error(std::move(message), std::move(cause), nullptr, nullptr);
}

const std::string& Error::Message() const { return rep_ ? rep_->message : emptyString(); }

const Error& Error::Cause() const { return rep_ ? rep_->cause : nullError(); }

Error Wrap(const Error& cause, std::string_view prefix) {
  if (!cause) return cause;
  std::string text;
  text.reserve(prefix.size() + 2 + cause.Message().size());
  text.append(prefix).append(": ").append(cause.Message());
  return Error::Wrapping(std::move(text), cause);
}

Error WithDetail(const Error& cause, std::string_view detail) {
  if (!cause) return cause;
  std::string text = cause.Message();
  text.append(": ").append(detail);
  return Error::Wrapping(std::move(text), cause);
}

bool Is(const Error& err, const Error& target) {
  // The loop below stops before the null link, so a null target has to be answered here.
  if (!target) return !err;
  for (const Error* link = &err; *link; link = &link->Cause()) {
    if (link->SameAs(target)) return true;
  }
  return false;
}

namespace {

constinit std::atomic<FatalHook> g_fatalHook{nullptr};

}  // namespace

void SetFatalHook(FatalHook hook) { g_fatalHook.store(hook); }

void Fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // One load into a local keeps the null check and the call on the same pointer.
  if (FatalHook hook = g_fatalHook.load()) hook(message);
  std::abort();
}

}  // namespace base
