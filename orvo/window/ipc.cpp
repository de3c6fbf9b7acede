/*
 * Turns a page's call message into a run of a bound method and a queued reply. handleCall parses
 * the body, refuses the call or looks the method up, and call then runs it with a windowCallFrame
 * that decodes each argument when the method asks for it. Channels opened during the run are
 * closed before the result is encoded and queued. The functions bound by bindWindowService travel
 * the same path and find their window through the context the call carries.
 */
#include "orvo/window/ipc.h"

#include <mutex>
#include <utility>

#include "base/json.h"
#include "base/json_read.h"
#include "base/stack_trace.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/services/plugin.h"
#include "orvo/services/service.h"
#include "orvo/window/channel_impl.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

// Arguments stay text here because their C++ types are not known until the method is found.
struct callMessage {
  int64_t id = 0;
  std::string k;
  std::string m;
  std::vector<std::string> args;  // raw JSON of each argument
};

base::Result<callMessage> readCall(std::string_view body) {
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object())
    return base::Fail(base::Errorf("json: cannot unmarshal {} into callMessage", doc->type_name()));
  callMessage call;
  // All three reads run, in this order, before the loop looks at the first result, so with both a
  // bad id and a bad m the error for id is returned.
  for (base::Result<base::Presence> r :
       {base::Read(*doc, "id", call.id), base::Read(*doc, "k", call.k),
        base::Read(*doc, "m", call.m)}) {
    if (!r) return base::Fail(r.error());
  }
  // A missing "a" and a null one both mean no arguments; anything else that is not an array is an
  // error.
  if (const base::Json* a = base::Member(*doc, "a"); a != nullptr && !a->is_null()) {
    if (!a->is_array())
      return base::Fail(base::Errorf("json: cannot unmarshal {} into field \"a\"", a->type_name()));
    for (const base::Json& item : *a) {
      // Each element becomes JSON text of its own, so [21, "x"] is kept as the two strings 21 and
      // "x", the second with its quotes.
      base::Result<std::string> raw = base::EncodeJSON(item, {.escape_html = base::EscapeHTML::No});
      if (!raw) return base::Fail(raw.error());
      call.args.push_back(std::move(*raw));
    }
  }
  return call;
}

// The arguments of one call, read for the method's parameters.
class windowCallFrame final : public callFrame {
 public:
  windowCallFrame(Window& w, base::Context pageCtx, base::Context callCtx, base::CancelFunc cancel,
                  std::string key, const std::vector<std::string>& args)
      : w_(w),
        pageCtx_(std::move(pageCtx)),
        callCtx_(std::move(callCtx)),
        cancel_(std::move(cancel)),
        key_(std::move(key)),
        args_(args) {}

  const base::Context& context() override { return callCtx_; }
  size_t argCount() override { return args_.size(); }

  base::Error decodeArg(size_t j, const tsgen::Type* t, void* out) override {
    // A missing argument is no error: out keeps the value it came with.
    if (j >= args_.size()) return {};
    base::Error err = tsgen::Decode(t, args_[j], out);
    if (!err) return {};
    // Positions count from 1 in the message, so j = 0 is argument 1.
    return base::Error::Wrapping(fmt::format("invalid argument {}: {}", j + 1, err.Message()), err);
  }

  base::Result<std::shared_ptr<channelSink>> openChannel(size_t j) override {
    int64_t id = 0;
    // The index is tested first because the same condition goes on to read args_[j]. A channel is
    // passed as a whole number from 1 up, so 0, a negative number and a text are refused, and so
    // is a missing argument, unlike in decodeArg.
    if (j >= args_.size() || tsgen::Decode(tsgen::TypeOf<int64_t>(), args_[j], &id) || id < 1)
      return base::Fail(base::Errorf("invalid argument {}: not a Channel", j + 1));
    std::shared_ptr<channel> ch = newChannel(w_, pageCtx_, callCtx_, cancel_, id, key_);
    opened.push_back(ch);
    return std::static_pointer_cast<channelSink>(ch);
  }

  // Channels this call has opened, kept so that call can close them when the method is done.
  std::vector<std::shared_ptr<channel>> opened;

 private:
  Window& w_;
  base::Context pageCtx_;
  base::Context callCtx_;
  base::CancelFunc cancel_;
  std::string key_;
  // Not a copy: the vector belongs to the callMessage in handleCall, which outlives the frame.
  const std::vector<std::string>& args_;
};

// Runs the method; a throw becomes the call's "panic: ..." error and a log line.
callResult runGuarded(const method& m, callFrame& frame) {
  std::string what;
  try {
    return m.fn(frame);
  } catch (const std::exception& e) {
    // Copied because the exception ends with its handler, while the log line and the reply are
    // made after it.
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  base::Printf("orvo: panic in {}.{}: {}\n{}", m.service, m.name, what, base::StackTrace(1));
  return {nullptr, nullptr, base::Error::New("panic: " + what)};
}

callResult call(const method& m, Window& w, const base::Context& pageCtx, const std::string& key,
                const std::vector<std::string>& args) {
  base::Context callCtx = pageCtx;
  base::CancelFunc cancel = [] {};
  // Only a streaming method gets a context that can be cancelled on its own. The others run on the
  // page's context with a cancel that does nothing, so the steps after the run need no branch.
  if (m.streams) std::tie(callCtx, cancel) = base::WithCancel(pageCtx);
  windowCallFrame frame(w, pageCtx, callCtx, cancel, key, args);
  callResult result = runGuarded(m, frame);
  // This is reached after a throw too, since runGuarded has turned it into a result.
  for (const std::shared_ptr<channel>& ch : frame.opened) ch->close(closeReason::kApplication);
  // Work a streaming method left running on its context sees it cancelled from here, also after a
  // normal return.
  cancel();
  return result;
}

}  // namespace

// value must already be JSON, as it goes in unescaped, while key and the error text are escaped
// here. With id 1, key K and value 42 the three pieces join to
// {"t":"reply","id":1,"k":"K","ok":true,"v":42}. With an error, value is ignored and the whole
// reply is in head.
message encodeReply(int64_t id, const std::string& key, const std::string& value,
                    const base::Error& err) {
  std::string head = R"({"t":"reply","id":)" + std::to_string(id) + R"(,"k":)";
  base::AppendJSONString(head, key, base::EscapeHTML::No);
  if (err) {
    head += R"(,"ok":false,"e":)";
    base::AppendJSONString(head, err.Message(), base::EscapeHTML::No);
    head += "}";
    return {.head = std::move(head)};
  }
  head += R"(,"ok":true,"v":)";
  return {.head = std::move(head), .value = value, .tail = "}"};
}

void handleCall(Window& w, const base::Context& pageCtx, std::string_view body, bool trusted) {
  base::Result<callMessage> msg = readCall(body);
  if (!msg) {
    base::Printf("orvo: malformed call from window {}: {}", w.ID(), msg.error().Message());
    // A message that cannot be read gets a log line and no reply, as there is no parsed id and key
    // to answer to.
    return;
  }
  callResult outcome;
  // The window's own setting comes first, so an untrusted window gets its message whatever trusted
  // says. Both refusals come before the lookup, so a refused call runs nothing.
  if (w.isUntrusted()) {
    outcome.err = base::Error::New(
        "this page is untrusted (PageOptions.Untrusted) and may not call bound methods");
  } else if (!trusted) {
    outcome.err = base::Error::New(
        "this page is not allowed to call bound methods (see PageOptions.TrustedOrigins)");
  } else if (std::shared_ptr<const method> m = lookupMethod(msg->m)) {
    outcome = call(*m, w, pageCtx, msg->k, msg->args);
  } else {
    outcome.err = notBound(msg->m);
  }
  // Sent as it is when the method succeeds without a value.
  std::string value = "null";
  if (!outcome.err && outcome.value != nullptr) {
    base::Result<std::string> json = tsgen::Encode(outcome.type, outcome.value.get());
    if (json) {
      value = std::move(*json);
    } else {
      // The call now counts as failed, although the method has run and its effects stay.
      outcome.err =
          base::Error::Wrapping("cannot encode result: " + json.error().Message(), json.error());
    }
  }
  // Each branch above ends here, which gives a parsed call exactly one reply.
  enqueue(w, encodeReply(msg->id, msg->k, value, outcome.err), /*hold=*/false);
}

void bindWindowService() {
  static std::once_flag once;
  // Concurrent callers wait until the first has finished binding, so the service is complete when
  // any of them returns.
  std::call_once(once, [] {
    auto onCaller = [](const base::Context& ctx, auto fn) {
      // The shared pointer keeps the window alive while fn runs. With no calling window nothing is
      // done, yet the call still succeeds.
      if (std::shared_ptr<Window> w = CallerWindow(ctx)) fn(*w);
    };
    base::Result<void> bound = bindFuncs(
        "orvo:window",
        {Func("Minimize",
              [onCaller](base::Context ctx) {
                onCaller(ctx, [](Window& w) { w.run([](platform::Window& n) { n.Minimize(); }); });
              }),
         Func("Maximize",
              [onCaller](base::Context ctx) {
                onCaller(ctx, [](Window& w) { w.run([](platform::Window& n) { n.Maximize(); }); });
              }),
         Func("Unmaximize",
              [onCaller](base::Context ctx) {
                onCaller(ctx,
                         [](Window& w) { w.run([](platform::Window& n) { n.Unmaximize(); }); });
              }),
         Func("ToggleMaximize",
              [onCaller](base::Context ctx) {
                onCaller(ctx, [](Window& w) { w.ToggleMaximize(); });
              }),
         Func("IsMaximized",
              [](base::Context ctx) {
                // Not built on onCaller, as it has a value to return; without a calling window the
                // answer is false.
                std::shared_ptr<Window> w = CallerWindow(ctx);
                return w != nullptr && w->IsMaximized();
              }),
         Func("ToggleFullScreen",
              [onCaller](base::Context ctx) {
                onCaller(ctx, [](Window& w) { w.ToggleFullScreen(); });
              }),
         Func("Close",
              [onCaller](base::Context ctx) {
                onCaller(ctx, [](Window& w) { App().onMain([&w] { w.close(); }); });
              }),
         Func("SetTitle", [onCaller](base::Context ctx, std::string title) {
           // Capturing title by reference is enough because onCaller runs the function before it
           // returns.
           onCaller(ctx, [&](Window& w) { w.SetTitle(title); });
         })});
    if (!bound) base::Fatal(bound.error().Message());
  });
}

}  // namespace orvo
