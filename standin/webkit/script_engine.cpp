// Page scripts through JavaScriptCore's C interface. Native functions are
// objects of one class whose private data is the call to make; values cross
// into Foundation as NSString, NSNumber, NSArray and NSDictionary.

#include "standin/webkit/script_engine.h"

#include <JavaScriptCore/JavaScript.h>

#include <utility>

#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::webkit {

using NativeFn = std::function<void(JSContextRef, std::span<const JSValueRef>)>;

namespace {

// Runs page scripts and carries values between JavaScript and Foundation. Evaluate and CallAsync
// turn an outcome into a ScriptResult through settle, which uses toFoundation for values and
// jsText for exceptions. In the other direction, SetHandlers gives the page postMessage functions
// whose native calls convert the argument and pass it to the post callback. These native objects
// point at the context's Impl without owning it, so Impl has to stay in place for as long as
// scripts can run.
std::string jsText(JSContextRef ctx, JSValueRef v) {
  JSStringRef s = JSValueToStringCopy(ctx, v, nullptr);
  if (s == nullptr) return "";
  std::string out(JSStringGetMaximumUTF8CStringSize(s), '\0');
  // The call returns the bytes written with the terminating NUL, hence the minus one: "ok" writes
  // 3 bytes and leaves a string of 2.
  out.resize(JSStringGetUTF8CString(s, out.data(), out.size()) - 1);
  JSStringRelease(s);
  return out;
}

JSStringRef jsName(std::string_view text) {
  return JSStringCreateWithUTF8CString(std::string(text).c_str());
}

// A Foundation value (+1) of a script value; nil for undefined and null.
Id toFoundation(JSContextRef ctx, JSValueRef v, int depth = 0) {
  switch (JSValueGetType(ctx, v)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
      return 0;
    case kJSTypeBoolean:
      return darwin::NewBool(JSValueToBoolean(ctx, v));
    case kJSTypeNumber:
      return darwin::NewNumber(JSValueToNumber(ctx, v, nullptr));
    case kJSTypeString:
      return darwin::NewString(jsText(ctx, v));
    default:
      break;
  }
  // Scalars have been returned by now, so the limit is on nesting alone. It ends the recursion for
  // an object that contains itself: depths 0 to 32 are converted, and what sits at depth 33
  // becomes nil.
  if (depth > 32) return 0;
  JSObjectRef obj = JSValueToObject(ctx, v, nullptr);
  if (JSValueIsArray(ctx, v)) {
    JSStringRef len = jsName("length");
    auto n = static_cast<unsigned>(
        JSValueToNumber(ctx, JSObjectGetProperty(ctx, obj, len, nullptr), nullptr));
    JSStringRelease(len);
    std::vector<Id> items;
    for (unsigned i = 0; i < n; i++) {
      Id item = toFoundation(ctx, JSObjectGetPropertyAtIndex(ctx, obj, i, nullptr), depth + 1);
      // An NSArray cannot hold nil, so undefined and null become empty strings and later items
      // keep their index: [1, null, 2] gives three items.
      items.push_back(item != 0 ? item : darwin::NewString(""));
    }
    Id array = darwin::NewArray(items);
    for (Id item : items) darwin::Release(item);
    return array;
  }
  JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, obj);
  std::vector<std::pair<Id, Id>> entries;
  for (std::size_t i = 0; i < JSPropertyNameArrayGetCount(names); i++) {
    JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
    Id value = toFoundation(ctx, JSObjectGetProperty(ctx, obj, name, nullptr), depth + 1);
    // A property without a value is left out, so {a: 1, b: null} becomes a dictionary with the key
    // a only.
    if (value == 0) continue;
    // jsText takes a script value, so the name is wrapped in one first. Key and value are both +1
    // here and are released after the dictionary is made.
    entries.emplace_back(darwin::NewString(jsText(ctx, JSValueMakeString(ctx, name))), value);
  }
  JSPropertyNameArrayRelease(names);
  Id dict = darwin::NewDictionary(entries);
  for (auto& [k, val] : entries) {
    darwin::Release(k);
    darwin::Release(val);
  }
  return dict;
}

JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t argc,
                      const JSValueRef argv[], JSValueRef*) {
  if (auto* fn = static_cast<NativeFn*>(JSObjectGetPrivate(function))) {
    (*fn)(ctx, std::span(argv, argc));
  }
  return JSValueMakeUndefined(ctx);
}

// Runs when JavaScriptCore collects the function object, which owns the NativeFn that native
// allocated; whatever the call captured is freed here too.
void finalizeNative(JSObjectRef obj) { delete static_cast<NativeFn*>(JSObjectGetPrivate(obj)); }

JSClassRef nativeClass() {
  // Made once and shared by the contexts; the reference is kept for the life of the process.
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "StandinNative";
    def.callAsFunction = &callNative;
    def.finalize = &finalizeNative;
    return JSClassCreate(&def);
  }();
  return cls;
}

}  // namespace

struct ScriptContext::Impl {
  JSGlobalContextRef ctx = nullptr;
  std::function<void(const std::string&, Id)> post;

  JSObjectRef native(NativeFn fn) {
    return JSObjectMake(ctx, nativeClass(), new NativeFn(std::move(fn)));
  }

  // The exception is looked at first, since value is null when a script threw. On success the
  // caller owns the +1 value.
  ScriptResult settle(JSValueRef value, JSValueRef exception) {
    ScriptResult r;
    if (exception != nullptr) {
      r.failed = true;
      r.exception = jsText(ctx, exception);
      return r;
    }
    r.value = toFoundation(ctx, value);
    return r;
  }
};

ScriptContext::ScriptContext(std::function<void(const std::string&, Id)> post)
    : impl_(std::make_unique<Impl>()) {
  impl_->ctx = JSGlobalContextCreate(nullptr);
  impl_->post = std::move(post);
  // window is the global object itself, so SetHandlers can find webkit as a plain global property
  // later.
  Evaluate("var window = this; window.webkit = {messageHandlers: {}};");
}

ScriptContext::~ScriptContext() { JSGlobalContextRelease(impl_->ctx); }

void ScriptContext::SetHandlers(const std::vector<std::string>& names) {
  JSGlobalContextRef ctx = impl_->ctx;
  Impl* impl = impl_.get();
  auto set = [ctx](JSObjectRef obj, std::string_view key, JSValueRef value) {
    JSStringRef k = jsName(key);
    JSObjectSetProperty(ctx, obj, k, value, kJSPropertyAttributeNone, nullptr);
    JSStringRelease(k);
  };
  // A new object replaces messageHandlers as a whole, which is how names that are no longer
  // registered disappear from the page.
  JSObjectRef handlers = JSObjectMake(ctx, nullptr, nullptr);
  for (const std::string& name : names) {
    JSObjectRef handler = JSObjectMake(ctx, nullptr, nullptr);
    set(handler, "postMessage",
        impl_->native([impl, name](JSContextRef c, std::span<const JSValueRef> args) {
          Id body = args.empty() ? 0 : toFoundation(c, args[0]);
          impl->post(name, body);
          // The post callback gets the value at +0, so a receiver that needs it after returning
          // has to retain it.
          darwin::Release(body);
        }));
    set(handlers, name, handler);
  }
  JSStringRef webkitName = jsName("webkit");
  JSValueRef webkit = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), webkitName, nullptr);
  JSStringRelease(webkitName);
  set(JSValueToObject(ctx, webkit, nullptr), "messageHandlers", handlers);
}

ScriptResult ScriptContext::Evaluate(std::string_view source) {
  JSStringRef script = jsName(source);
  JSValueRef exception = nullptr;
  JSValueRef value = JSEvaluateScript(impl_->ctx, script, nullptr, nullptr, 1, &exception);
  JSStringRelease(script);
  return impl_->settle(value, exception);
}

void ScriptContext::CallAsync(std::string_view body, std::function<void(ScriptResult)> done) {
  std::string source = "(async function () {\n";
  source += body;
  // The line break before the brace matters: a body ending in a line comment, such as "return 1 //
  // one", would otherwise comment out the closing "})".
  source += "\n})";
  ScriptResult made = Evaluate("0");  // a settled context before the real parse
  darwin::Release(made.value);
  JSStringRef script = jsName(source);
  JSValueRef exception = nullptr;
  JSValueRef fn = JSEvaluateScript(impl_->ctx, script, nullptr, nullptr, 1, &exception);
  JSStringRelease(script);
  if (exception != nullptr) {
    // A body that does not parse never becomes a function, so the syntax error is reported at once
    // and no promise is made.
    done(impl_->settle(nullptr, exception));
    return;
  }
  // Both callbacks share one done, and whichever runs first takes it out, so it is called at most
  // once. Taking it out also frees what it captured without waiting for the function objects to be
  // collected.
  auto shared = std::make_shared<std::function<void(ScriptResult)>>(std::move(done));
  Impl* impl = impl_.get();
  JSObjectRef ok = impl_->native([impl, shared](JSContextRef, std::span<const JSValueRef> args) {
    if (!*shared) return;
    auto d = std::exchange(*shared, nullptr);
    d(impl->settle(args.empty() ? nullptr : args[0], nullptr));
  });
  JSObjectRef fail =
      impl_->native([impl, shared](JSContextRef c, std::span<const JSValueRef> args) {
        if (!*shared) return;
        auto d = std::exchange(*shared, nullptr);
        d(impl->settle(nullptr, args.empty() ? JSValueMakeUndefined(c) : args[0]));
      });
  JSStringRef thenSource = jsName("(function (f, ok, fail) { f().then(ok, fail); })");
  JSValueRef runner = JSEvaluateScript(impl_->ctx, thenSource, nullptr, nullptr, 1, nullptr);
  JSStringRelease(thenSource);
  JSValueRef args[] = {fn, ok, fail};
  JSObjectCallAsFunction(impl_->ctx, JSValueToObject(impl_->ctx, runner, nullptr), nullptr, 3, args,
                         nullptr);
}

}  // namespace standin::webkit
