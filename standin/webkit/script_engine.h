#pragma once

// The script context of one document in a stand-in web view: JavaScriptCore
// evaluates what the program sends, and window.webkit.messageHandlers.<name>
// .postMessage hands posted values to the view. There is no DOM.
//
// Thread contract: main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::webkit {

using darwin::Id;

// The outcome of an evaluation: a Foundation value (+1, nil for undefined and
// null) or the exception's text ("SyntaxError: ..."), with failed set.
struct ScriptResult {
  Id value = 0;
  bool failed = false;
  std::string exception;
};

class ScriptContext {
 public:
  // post(name, value) gets every posted value as a Foundation object (+0).
  explicit ScriptContext(std::function<void(const std::string&, Id)> post);
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // Makes window.webkit.messageHandlers hold exactly these names.
  void SetHandlers(const std::vector<std::string>& names);
  ScriptResult Evaluate(std::string_view source);
  // Runs body as an async function's body; done gets its settled value.
  void CallAsync(std::string_view body, std::function<void(ScriptResult)> done);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin::webkit
