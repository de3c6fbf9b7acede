#include "orvo/netproxy/system.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "orvo/internal/darwin/loader.h"

namespace orvo::netproxy {
namespace {

using Ref = const void*;
using Index = long;

constexpr const char* kCoreFoundation =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr const char* kCFNetwork = "/System/Library/Frameworks/CFNetwork.framework/CFNetwork";
constexpr const char* kObjC = "/usr/lib/libobjc.A.dylib";
constexpr uint32_t kUTF8 = 0x08000100;
constexpr int kNumberSInt32 = 3;
constexpr int kRunFinished = 1;
// Seconds a PAC run may take, on the clock the run loop waits on.
constexpr double kPACLimit = 5;

struct StreamClientContext {
  Index version = 0;
  void* info = nullptr;
  void* retain = nullptr;
  void* release = nullptr;
  void* copyDescription = nullptr;
};

using PACCallback = void (*)(void* info, Ref proxies, Ref error);

struct CFAPI {
  void (*CFRelease)(Ref);
  unsigned long (*CFGetTypeID)(Ref);
  unsigned char (*CFEqual)(Ref, Ref);
  unsigned long (*CFStringGetTypeID)();
  unsigned long (*CFNumberGetTypeID)();
  unsigned long (*CFDictionaryGetTypeID)();
  Ref (*CFStringCreateWithCString)(Ref, const char*, uint32_t);
  Index (*CFStringGetLength)(Ref);
  Index (*CFStringGetMaximumSizeForEncoding)(Index, uint32_t);
  unsigned char (*CFStringGetCString)(Ref, char*, Index, uint32_t);
  unsigned char (*CFNumberGetValue)(Ref, int, void*);
  Ref (*CFURLCreateWithString)(Ref, Ref, Ref);
  Index (*CFArrayGetCount)(Ref);
  Ref (*CFArrayGetValueAtIndex)(Ref, Index);
  Ref (*CFDictionaryGetValue)(Ref, Ref);
  Ref (*CFRunLoopGetCurrent)();
  void (*CFRunLoopAddSource)(Ref, Ref, Ref);
  void (*CFRunLoopRemoveSource)(Ref, Ref, Ref);
  void (*CFRunLoopSourceInvalidate)(Ref);
  int (*CFRunLoopRunInMode)(Ref, double, unsigned char);
  void (*CFRunLoopStop)(Ref);
  double (*CFAbsoluteTimeGetCurrent)();
  Ref (*CFNetworkCopySystemProxySettings)();
  Ref (*CFNetworkCopyProxiesForURL)(Ref, Ref);
  Ref (*CFNetworkExecuteProxyAutoConfigurationURL)(Ref, Ref, PACCallback, StreamClientContext*);
  Ref (*CFNetworkExecuteProxyAutoConfigurationScript)(Ref, Ref, PACCallback, StreamClientContext*);
  void* (*objc_autoreleasePoolPush)();
  void (*objc_autoreleasePoolPop)(void*);
  Ref kCFProxyTypeKey, kCFProxyHostNameKey, kCFProxyPortNumberKey, kCFProxyAutoConfigurationURLKey,
      kCFProxyAutoConfigurationJavaScriptKey, kCFProxyTypeNone, kCFProxyTypeHTTP, kCFProxyTypeHTTPS,
      kCFProxyTypeSOCKS, kCFProxyTypeAutoConfigurationURL, kCFProxyTypeAutoConfigurationJavaScript;
  Ref mode;
};

template <class F>
bool bind(void* handle, const char* name, F& out) {
  base::Result<void*> symbol = darwin::detail::librarySymbol(handle, name);
  if (!symbol || *symbol == nullptr) return false;
  out = reinterpret_cast<F>(*symbol);
  return true;
}

// A constant is the CFString stored at its symbol.
bool bindConstant(void* handle, const char* name, Ref& out) {
  base::Result<void*> symbol = darwin::detail::librarySymbol(handle, name);
  if (!symbol || *symbol == nullptr) return false;
  out = *static_cast<Ref*>(*symbol);
  return out != nullptr;
}

std::optional<CFAPI> loadCF() {
  base::Result<void*> cf = darwin::detail::openLibrary(kCoreFoundation);
  base::Result<void*> net = darwin::detail::openLibrary(kCFNetwork);
  base::Result<void*> objc = darwin::detail::openLibrary(kObjC);
  if (!cf || !net || !objc) return std::nullopt;
  CFAPI a{};
  bool ok =
      bind(*cf, "CFRelease", a.CFRelease) && bind(*cf, "CFGetTypeID", a.CFGetTypeID) &&
      bind(*cf, "CFEqual", a.CFEqual) && bind(*cf, "CFStringGetTypeID", a.CFStringGetTypeID) &&
      bind(*cf, "CFNumberGetTypeID", a.CFNumberGetTypeID) &&
      bind(*cf, "CFDictionaryGetTypeID", a.CFDictionaryGetTypeID) &&
      bind(*cf, "CFStringCreateWithCString", a.CFStringCreateWithCString) &&
      bind(*cf, "CFStringGetLength", a.CFStringGetLength) &&
      bind(*cf, "CFStringGetMaximumSizeForEncoding", a.CFStringGetMaximumSizeForEncoding) &&
      bind(*cf, "CFStringGetCString", a.CFStringGetCString) &&
      bind(*cf, "CFNumberGetValue", a.CFNumberGetValue) &&
      bind(*cf, "CFURLCreateWithString", a.CFURLCreateWithString) &&
      bind(*cf, "CFArrayGetCount", a.CFArrayGetCount) &&
      bind(*cf, "CFArrayGetValueAtIndex", a.CFArrayGetValueAtIndex) &&
      bind(*cf, "CFDictionaryGetValue", a.CFDictionaryGetValue) &&
      bind(*cf, "CFRunLoopGetCurrent", a.CFRunLoopGetCurrent) &&
      bind(*cf, "CFRunLoopAddSource", a.CFRunLoopAddSource) &&
      bind(*cf, "CFRunLoopRemoveSource", a.CFRunLoopRemoveSource) &&
      bind(*cf, "CFRunLoopSourceInvalidate", a.CFRunLoopSourceInvalidate) &&
      bind(*cf, "CFRunLoopRunInMode", a.CFRunLoopRunInMode) &&
      bind(*cf, "CFRunLoopStop", a.CFRunLoopStop) &&
      bind(*cf, "CFAbsoluteTimeGetCurrent", a.CFAbsoluteTimeGetCurrent) &&
      bind(*net, "CFNetworkCopySystemProxySettings", a.CFNetworkCopySystemProxySettings) &&
      bind(*net, "CFNetworkCopyProxiesForURL", a.CFNetworkCopyProxiesForURL) &&
      bind(*net, "CFNetworkExecuteProxyAutoConfigurationURL",
           a.CFNetworkExecuteProxyAutoConfigurationURL) &&
      bind(*net, "CFNetworkExecuteProxyAutoConfigurationScript",
           a.CFNetworkExecuteProxyAutoConfigurationScript) &&
      bind(*objc, "objc_autoreleasePoolPush", a.objc_autoreleasePoolPush) &&
      bind(*objc, "objc_autoreleasePoolPop", a.objc_autoreleasePoolPop) &&
      bindConstant(*net, "kCFProxyTypeKey", a.kCFProxyTypeKey) &&
      bindConstant(*net, "kCFProxyHostNameKey", a.kCFProxyHostNameKey) &&
      bindConstant(*net, "kCFProxyPortNumberKey", a.kCFProxyPortNumberKey) &&
      bindConstant(*net, "kCFProxyAutoConfigurationURLKey", a.kCFProxyAutoConfigurationURLKey) &&
      bindConstant(*net, "kCFProxyAutoConfigurationJavaScriptKey",
                   a.kCFProxyAutoConfigurationJavaScriptKey) &&
      bindConstant(*net, "kCFProxyTypeNone", a.kCFProxyTypeNone) &&
      bindConstant(*net, "kCFProxyTypeHTTP", a.kCFProxyTypeHTTP) &&
      bindConstant(*net, "kCFProxyTypeHTTPS", a.kCFProxyTypeHTTPS) &&
      bindConstant(*net, "kCFProxyTypeSOCKS", a.kCFProxyTypeSOCKS) &&
      bindConstant(*net, "kCFProxyTypeAutoConfigurationURL", a.kCFProxyTypeAutoConfigurationURL) &&
      bindConstant(*net, "kCFProxyTypeAutoConfigurationJavaScript",
                   a.kCFProxyTypeAutoConfigurationJavaScript);
  if (!ok) return std::nullopt;
  a.mode = a.CFStringCreateWithCString(nullptr, "app.orvo.netproxy.pac", kUTF8);
  if (a.mode == nullptr) return std::nullopt;
  return a;
}

// Built once; none for the rest of the process when it could not be.
const std::optional<CFAPI>& api() {
  static const std::optional<CFAPI>* binding = new std::optional<CFAPI>(loadCF());
  return *binding;
}

struct PACResult {
  bool done = false;
  std::vector<std::string> proxies;
};

std::mutex pac_mu;  // guards the registry below
std::map<uintptr_t, PACResult>& pacRegistry() {
  static auto* registry = new std::map<uintptr_t, PACResult>();
  return *registry;
}
uintptr_t pac_next = 0;

std::string goString(const CFAPI& a, Ref value) {
  if (value == nullptr || a.CFGetTypeID(value) != a.CFStringGetTypeID()) return {};
  Index length = a.CFStringGetLength(value);
  Index size = a.CFStringGetMaximumSizeForEncoding(length, kUTF8) + 1;
  std::string buffer(static_cast<size_t>(size), '\0');
  if (!a.CFStringGetCString(value, buffer.data(), size, kUTF8)) return {};
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::string server(const CFAPI& a, std::string_view scheme, Ref dict) {
  std::string host = goString(a, a.CFDictionaryGetValue(dict, a.kCFProxyHostNameKey));
  if (host.empty()) return {};
  int32_t port = 0;
  Ref number = a.CFDictionaryGetValue(dict, a.kCFProxyPortNumberKey);
  if (number != nullptr && a.CFGetTypeID(number) == a.CFNumberGetTypeID()) {
    a.CFNumberGetValue(number, kNumberSInt32, &port);
  }
  bool v6 = host.find(':') != std::string::npos;
  std::string out = std::string(scheme) + "://" + (v6 ? "[" + host + "]" : host);
  if (port > 0) out += ":" + std::to_string(port);
  return out;
}

std::vector<std::string> proxies(const CFAPI& a, Ref array, Ref target);

void pacDone(void* info, Ref list, Ref error) {
  const std::optional<CFAPI>& a = api();
  std::vector<std::string> texts;
  if (error == nullptr && list != nullptr) texts = proxies(*a, list, nullptr);
  {
    std::lock_guard lock(pac_mu);
    auto it = pacRegistry().find(reinterpret_cast<uintptr_t>(info));
    if (it != pacRegistry().end()) it->second = PACResult{true, std::move(texts)};
  }
  a->CFRunLoopStop(a->CFRunLoopGetCurrent());
}

std::vector<std::string> runPAC(const CFAPI& a, Ref pac, Ref target, bool script) {
  if (pac == nullptr) return {};
  uintptr_t run;
  {
    std::lock_guard lock(pac_mu);
    run = ++pac_next;
    pacRegistry()[run] = PACResult{};
  }
  auto forget = [&] {
    std::lock_guard lock(pac_mu);
    pacRegistry().erase(run);
  };
  StreamClientContext context;
  context.info = reinterpret_cast<void*>(run);
  Ref source = script
                   ? a.CFNetworkExecuteProxyAutoConfigurationScript(pac, target, pacDone, &context)
                   : a.CFNetworkExecuteProxyAutoConfigurationURL(pac, target, pacDone, &context);
  if (source == nullptr) {
    forget();
    return {};
  }
  Ref loop = a.CFRunLoopGetCurrent();
  a.CFRunLoopAddSource(loop, source, a.mode);
  double deadline = a.CFAbsoluteTimeGetCurrent() + kPACLimit;
  for (;;) {
    {
      std::lock_guard lock(pac_mu);
      if (pacRegistry()[run].done) break;
    }
    double left = deadline - a.CFAbsoluteTimeGetCurrent();
    if (left <= 0) break;
    if (a.CFRunLoopRunInMode(a.mode, left, /*returnAfterSourceHandled=*/0) == kRunFinished) break;
  }
  a.CFRunLoopSourceInvalidate(source);
  a.CFRunLoopRemoveSource(loop, source, a.mode);
  a.CFRelease(source);
  std::vector<std::string> out;
  {
    std::lock_guard lock(pac_mu);
    out = std::move(pacRegistry()[run].proxies);
  }
  forget();
  return out;
}

std::vector<std::string> proxies(const CFAPI& a, Ref array, Ref target) {
  std::vector<std::string> out;
  Index count = a.CFArrayGetCount(array);
  for (Index i = 0; i < count; ++i) {
    Ref dict = a.CFArrayGetValueAtIndex(array, i);
    if (dict == nullptr || a.CFGetTypeID(dict) != a.CFDictionaryGetTypeID()) continue;
    Ref type = a.CFDictionaryGetValue(dict, a.kCFProxyTypeKey);
    if (type == nullptr) continue;
    if (a.CFEqual(type, a.kCFProxyTypeNone)) {
      out.push_back("direct://");
    } else if (a.CFEqual(type, a.kCFProxyTypeHTTP) || a.CFEqual(type, a.kCFProxyTypeHTTPS)) {
      // The proxy for https targets is still spoken to in plain HTTP.
      out.push_back(server(a, "http", dict));
    } else if (a.CFEqual(type, a.kCFProxyTypeSOCKS)) {
      out.push_back(server(a, "socks5", dict));
    } else if (target != nullptr && a.CFEqual(type, a.kCFProxyTypeAutoConfigurationURL)) {
      std::vector<std::string> pac =
          runPAC(a, a.CFDictionaryGetValue(dict, a.kCFProxyAutoConfigurationURLKey), target, false);
      out.insert(out.end(), pac.begin(), pac.end());
    } else if (target != nullptr && a.CFEqual(type, a.kCFProxyTypeAutoConfigurationJavaScript)) {
      std::vector<std::string> pac = runPAC(
          a, a.CFDictionaryGetValue(dict, a.kCFProxyAutoConfigurationJavaScriptKey), target, true);
      out.insert(out.end(), pac.begin(), pac.end());
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SystemProxies(const std::string& target) {
  const std::optional<CFAPI>& a = api();
  if (!a) return {};
  void* pool = a->objc_autoreleasePoolPush();
  std::vector<std::string> out;
  Ref text = a->CFStringCreateWithCString(nullptr, target.c_str(), kUTF8);
  Ref url = text != nullptr ? a->CFURLCreateWithString(nullptr, text, nullptr) : nullptr;
  if (text != nullptr) a->CFRelease(text);
  Ref settings = url != nullptr ? a->CFNetworkCopySystemProxySettings() : nullptr;
  Ref list = settings != nullptr ? a->CFNetworkCopyProxiesForURL(url, settings) : nullptr;
  if (list != nullptr) out = proxies(*a, list, url);
  if (list != nullptr) a->CFRelease(list);
  if (settings != nullptr) a->CFRelease(settings);
  if (url != nullptr) a->CFRelease(url);
  a->objc_autoreleasePoolPop(pool);
  return out;
}

}  // namespace orvo::netproxy
