/*
 * Turns window and application values into JSON payloads and into the scripts that hand them to a
 * page. Lengths are divided by the zoom first, then a builder fixes the field order, and encode
 * writes the text. JSON that goes into a script is HTML-escaped, bare event payloads are not.
 */
#include "orvo/internal/bridge/config.h"

#include "base/json.h"

namespace orvo::bridge {

namespace {

// The result is not rounded: 801 at zoom 2 gives 400.5. A limit of 0 stays 0, so "no limit"
// survives the division.
double perZoom(double length, double zoom) { return length / (zoom <= 0 ? 1 : zoom); }

std::string encode(const base::Json& value, base::EscapeHTML escape) {
  // Only finite numbers and valid strings reach here, which always encode.
  base::Result<std::string> text = base::EncodeJSON(value, {.escape_html = escape});
  if (!text) base::Fatal(text.error().Message());
  return *text;
}

// The page's FitMeasurer reads these key names, from the configuration and from the fit-content
// event alike. A key renamed only here would be undefined there and its limit would drop out
// without an error.
base::Json fitJSON(const FitContent& fit) {
  base::Json j = base::Json::object();
  j["minWidth"] = fit.MinWidth;
  j["minHeight"] = fit.MinHeight;
  j["maxWidth"] = fit.MaxWidth;
  j["maxHeight"] = fit.MaxHeight;
  return j;
}

base::Json titleBarJSON(const TitleBar& bar) {
  base::Json j = base::Json::object();
  j["height"] = bar.Height;
  j["left"] = bar.Left;
  j["right"] = bar.Right;
  return j;
}

}  // namespace

std::string FrameworkVersion() { return ORVO_FRAMEWORK_VERSION; }

FitContent FitLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, double zoom) {
  return {.MinWidth = perZoom(minWidth, zoom),
          .MinHeight = perZoom(minHeight, zoom),
          .MaxWidth = perZoom(maxWidth, zoom),
          .MaxHeight = perZoom(maxHeight, zoom)};
}

TitleBar TitleBarAt(const platform::TitleBar& bar, double zoom) {
  return {.Height = perZoom(bar.Height, zoom),
          .Left = perZoom(bar.Left, zoom),
          .Right = perZoom(bar.Right, zoom)};
}

std::string ConfigJSON(const Config& config) {
  base::Json j = base::Json::object();
  j["platform"] = config.Platform;
  j["windowId"] = config.WindowID;
  j["version"] = config.Version;
  j["secret"] = config.Secret;
  j["locale"] = config.Locale;
  j["dir"] = config.Dir;
  // Leaving the key out matters: the runtime creates its fit measurer only when cfg.fit is
  // present.
  if (config.Fit) j["fit"] = fitJSON(*config.Fit);
  return encode(j, base::EscapeHTML::Yes);
}

std::string FitContentJSON(const FitContent& fit) {
  return encode(fitJSON(fit), base::EscapeHTML::No);
}

std::string TitleBarJSON(const TitleBar& bar) {
  return encode(titleBarJSON(bar), base::EscapeHTML::No);
}

std::string LocaleJSON(const Locale& locale) {
  base::Json j = base::Json::object();
  j["locale"] = locale.Tag;
  j["dir"] = locale.Dir;
  return encode(j, base::EscapeHTML::No);
}

// The runtime becomes a function body, which is what lets it leave early with a plain return.
std::string Script(const Config& config) {
  std::string script = "(function(__ORVO_CONFIG__){\n";
  script += kRuntime;
  script += "})(";
  script += ConfigJSON(config);
  script += ");";
  return script;
}

// The guard makes this a no-op in a document where the runtime did not install __orvo.
std::string TitleBarScript(const platform::TitleBar& bar, double zoom) {
  return "window.__orvo&&window.__orvo.receive({\"t\":\"event\",\"n\":\"orvo:title-bar\",\"p\":" +
         encode(titleBarJSON(TitleBarAt(bar, zoom)), base::EscapeHTML::Yes) + "});";
}

}  // namespace orvo::bridge
