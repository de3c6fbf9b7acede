// The update page's template. Its placeholders are filled in one pass by
// page (web_window.cpp); nothing is loaded from anywhere, and only the
// script carrying the nonce runs.

namespace orvo::updater {

// A const array at namespace scope is private to its source file unless declared extern first, so
// this line is what lets other files link to the definition below. Whoever fills the template must
// put the same nonce into the policy and into the script tag, or the browser refuses to run the
// script. The view's placeholder stands unquoted in the script, so what replaces it has to be a
// complete JavaScript value.
extern const char kPageTemplate[];

// The script passes the built-in view, then each one arriving through Watch, to render(). Buttons
// and checkbox are reset only when the prompt number changes, so a progress step neither undoes a
// tick nor turns answered buttons on again; answer() sends one Respond per prompt. measure()
// repeats the grid's paddings and gaps as numbers, so both must change together: a 64 high icon, a
// shorter body and a 24 high footer give 18 + 64 + 12 + 24 + 20 = 138. Its key holds 0 for a
// release view's height, so there a new height alone sends no Fit.
const char kPageTemplate[] = R"html(<!DOCTYPE html>
<html lang="{{lang}}" dir="{{dir}}">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'nonce-{{nonce}}'">
<title>{{title}}</title>
<style>
:root {
  --background: {{background}}; --text: #1d1d1f; --muted: #6e6e73; --panel: #fff;
  --border: rgba(0, 0, 0, 0.15); --button: #fff; --button-text: #1d1d1f; --accent: #007aff;
  --track: rgba(0, 0, 0, 0.1);
  color-scheme: light dark;
}
@media (prefers-color-scheme: dark) {
  :root {
    --background: {{darkBackground}}; --text: #f5f5f7; --muted: #98989d; --panel: #141414;
    --border: rgba(255, 255, 255, 0.15); --button: #5b5b5f; --button-text: #f5f5f7; --accent: #0a84ff;
    --track: rgba(255, 255, 255, 0.12);
  }
}
html, body { margin: 0; height: 100%; }
body {
  background: var(--background); color: var(--text);
  font: 13px/1.4 -apple-system, BlinkMacSystemFont, "Helvetica Neue", "Segoe UI", system-ui, sans-serif;
  user-select: none; -webkit-user-select: none; cursor: default; overflow: hidden;
}
#page {
  box-sizing: border-box; height: 100%; display: grid;
  grid-template-columns: 64px 1fr; grid-template-rows: auto auto;
  grid-template-areas: "icon body" "footer footer";
  column-gap: 18px; row-gap: 12px; padding: 18px 20px 20px 20px; align-content: start;
}
body.release #page { grid-template-rows: 1fr auto; align-content: stretch; }
body.noicon #page { grid-template-columns: 0 1fr; column-gap: 0; }
body.noicon #icon { display: none; }
#icon { grid-area: icon; width: 64px; height: 64px; }
#body { grid-area: body; display: flex; flex-direction: column; align-self: start; min-width: 0; min-height: 0; }
body.release #body { align-self: stretch; }
#title { font-weight: bold; margin-bottom: 4px; }
#message { margin-bottom: 6px; }
#bar { height: 6px; border-radius: 3px; background: var(--track); margin: 6px 0 4px; overflow: hidden; position: relative; }
#fill { height: 100%; width: 0; background: var(--accent); border-radius: 3px; transition: width 0.1s linear; }
#bar.indeterminate #fill { width: 30%; position: absolute; animation: slide 1.4s ease-in-out infinite; }
@keyframes slide { from { left: 0; } 50% { left: 70%; } to { left: 0; } }
#detail { font-size: 11px; color: var(--muted); word-break: break-all; user-select: text; -webkit-user-select: text; cursor: auto; }
#notesbox { margin-top: 6px; flex: 1; display: flex; flex-direction: column; min-height: 0; }
#notesbox[hidden], [hidden] { display: none !important; }
#caption { font-size: 11px; font-weight: bold; margin-bottom: 4px; }
#notes {
  flex: 1; background: var(--panel); border: 1px solid var(--border); padding: 8px 12px; overflow: auto;
  user-select: text; -webkit-user-select: text; cursor: auto; unicode-bidi: plaintext;
}
#notes h1, #notes h2, #notes h3, #notes h4, #notes h5, #notes h6 { font-size: 13px; font-weight: bold; margin: 12px 0 4px; }
#notes h1 { font-size: 16px; }
#notes h2 { font-size: 14px; }
#notes p, #notes ul, #notes ol, #notes pre, #notes blockquote { margin: 0 0 8px; }
#notes > :first-child { margin-top: 0; }
#notes > :last-child { margin-bottom: 0; }
#notes ul, #notes ol { padding-inline-start: 20px; }
#notes li ul, #notes li ol { margin: 0; }
#notes code { font: 12px ui-monospace, Menlo, monospace; background: var(--track); border-radius: 3px; padding: 0 3px; }
#notes pre { overflow-x: auto; padding: 6px 8px; background: var(--track); border-radius: 3px; }
#notes pre code { background: none; padding: 0; }
#notes blockquote { border-inline-start: 3px solid var(--border); padding-inline-start: 10px; color: var(--muted); }
#notes hr { border: 0; border-top: 1px solid var(--border); }
#notes a { color: var(--accent); cursor: pointer; }
#checkrow { margin-top: 10px; display: flex; align-items: center; gap: 6px; }
#check { accent-color: var(--accent); margin: 0; }
#title, #message, #detail, #checklabel { unicode-bidi: plaintext; }
#footer { grid-area: footer; display: flex; gap: 10px; }
#aside, #main { display: inline-flex; gap: 10px; }
#space { flex: 1; }
button {
  font: inherit; white-space: nowrap; min-width: 84px; height: 24px; padding: 0 14px; border-radius: 6px;
  border: 1px solid var(--border); background: var(--button); color: var(--button-text);
  box-shadow: 0 1px 1px rgba(0, 0, 0, 0.08);
}
button.default { background: var(--accent); color: #fff; border-color: transparent; }
button:active { filter: brightness(90%); }
button:disabled { opacity: 0.5; }
button:focus-visible { outline: 2px solid var(--accent); outline-offset: 1px; }
</style>
</head>
<body>
<div id="page">
<img id="icon" src="{{icon}}" alt="">
<div id="body">
<div id="title" dir="auto"></div>
<div id="message" dir="auto"></div>
<div id="bar" role="progressbar" aria-valuemin="0" aria-valuemax="100"><div id="fill"></div></div>
<div id="detail" dir="auto"></div>
<div id="notesbox"><div id="caption">{{releaseNotes}}</div><div id="notes" dir="auto"></div></div>
<label id="checkrow"><input id="check" type="checkbox"><span id="checklabel" dir="auto">{{automaticDownloads}}</span></label>
</div>
<div id="footer"><div id="aside"></div><div id="space"></div><div id="main"></div></div>
</div>
<script nonce="{{nonce}}">
(function () {
  "use strict";
  var first = {{view}};
  function $(id) { return document.getElementById(id); }
  var body = document.body;
  var last = null, lastNotes = null, answered = -1, sentKey = null;
  if (!$("icon").getAttribute("src")) body.classList.add("noicon");

  function setText(el, text) { el.textContent = text || ""; el.hidden = !text; }

  function render(v) {
    var fresh = last === null || v.prompt !== last.prompt;
    last = v;
    body.classList.toggle("release", !!v.release);
    $("title").textContent = v.title || "";
    setText($("message"), v.message);
    setText($("detail"), v.detail);
    var bar = $("bar"), fill = $("fill");
    bar.hidden = !v.bar;
    if (typeof v.progress === "number" && v.progress >= 0) {
      bar.classList.remove("indeterminate");
      fill.style.width = (v.progress * 100) + "%";
      bar.setAttribute("aria-valuenow", String(Math.round(v.progress * 100)));
    } else {
      bar.classList.add("indeterminate");
      fill.style.width = "";
      bar.removeAttribute("aria-valuenow");
    }
    var notes = v.notes || "";
    $("notesbox").hidden = !notes;
    if (notes !== lastNotes) { $("notes").innerHTML = notes; lastNotes = notes; }
    $("checkrow").hidden = !v.checkbox;
    if (fresh) { $("check").checked = !!v.checked; buttons(v); }
    measure();
  }

  function buttons(v) {
    var aside = $("aside"), main = $("main");
    aside.textContent = "";
    main.textContent = "";
    (v.buttons || []).forEach(function (b) {
      var el = document.createElement("button");
      el.type = "button";
      el.textContent = b.label;
      el.disabled = !!b.disabled;
      el.dataset.action = b.action;
      if (b.default) el.className = "default";
      el.addEventListener("click", function () { answer(b.action); });
      (b.aside ? aside : main).appendChild(el);
    });
  }

  function answer(action) {
    if (last === null || answered === last.prompt) return;
    answered = last.prompt;
    document.querySelectorAll("#footer button").forEach(function (el) { el.disabled = true; });
    orvo.call("plugin:updater.Respond", last.prompt, action, $("check").checked).catch(function () {});
  }

  function firstEnabled(flag) {
    var list = last.buttons || [];
    for (var i = 0; i < list.length; i++) if (list[i][flag] && !list[i].disabled) return list[i];
    return null;
  }

  document.addEventListener("keydown", function (e) {
    if (last === null || e.isComposing) return;
    var pick = null;
    if (e.key === "Escape") pick = firstEnabled("cancel");
    else if (e.key === "Enter") {
      var focused = document.activeElement;
      if (focused && focused.tagName === "BUTTON") return;
      pick = firstEnabled("default");
    }
    if (pick === null) return;
    e.preventDefault();
    answer(pick.action);
  });

  document.addEventListener("contextmenu", function (e) {
    if (!(e.target instanceof Element) || !e.target.closest("#detail, #notes")) e.preventDefault();
  });

  function measure() {
    if (last === null) return;
    var aside = $("aside").getBoundingClientRect().width;
    var main = $("main").getBoundingClientRect().width;
    var width = Math.ceil(20 + aside + (aside > 0 ? 40 : 0) + main + 20);
    var icon = body.classList.contains("noicon") ? 0 : $("icon").getBoundingClientRect().height;
    var content = $("body").getBoundingClientRect().height;
    var footer = $("footer").getBoundingClientRect().height;
    var height = Math.ceil(18 + Math.max(icon, content) + 12 + footer + 20);
    var key = [!!last.release, width, last.release ? 0 : height].join(",");
    if (key === sentKey) return;
    sentKey = key;
    orvo.call("plugin:updater.Fit", width, height).catch(function () {});
  }
  window.addEventListener("resize", measure);

  render(first);
  orvo.call("plugin:updater.Watch", orvo.channel(render)).catch(function () {});
})();
</script>
</body>
</html>
)html";

}  // namespace orvo::updater
