#include "orvo/internal/bridge/config.h"

namespace orvo::bridge {

// The page runtime. It runs inside "(function(__ORVO_CONFIG__){ ... })(config)"
// at document start in the main frame. Kept as one literal so the program
// carries it without a file to find at run time.
const char kRuntime[] = R"JS("use strict";
if (window.__orvo) return;
var cfg = __ORVO_CONFIG__ || {};
var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvo;
var host = handler ? null : window.__orvoHost;
if (!handler && !(host && typeof host.postMessage === "function")) return;
var secret = String(cfg.secret || "");
function post(msg, files) {
  var text = secret + JSON.stringify(msg);
  if (handler) { handler.postMessage(text); return; }
  if (files && files.length && typeof host.postMessageWithFiles === "function") {
    host.postMessageWithFiles(text, files);
    return;
  }
  host.postMessage(text);
}
function quietly(msg) { try { post(msg); } catch (e) {} }
function later(e) { setTimeout(function () { throw e; }, 0); }
var pageKey = Math.random().toString(36).slice(2) + Date.now().toString(36);

// ---- State ----
var nextCall = 0;
var pending = new Map();
var listeners = new Map();
var preferences = Object.freeze({accent: null, reduceMotion: false, reduceTransparency: false,
  highContrast: false, textScale: 1});
var locale = cfg.locale ? String(cfg.locale) : "en";
var dir = cfg.dir === "rtl" ? "rtl" : "ltr";
var windowActive = true;
var nextChannel = 0;
var channels = new Map();

// ---- Errors ----
class CallError extends Error {
  constructor(method, message) {
    super(message || "unknown error");
    this.name = "CallError";
    this.method = method;
  }
}

// ---- Channels ----
var chanState = new WeakMap();
function Channel(onmessage) {
  var st = {id: 0, closed: false, count: 0, buffer: [], waiting: [], onmessage: null, onclose: null};
  chanState.set(this, st);
  if (typeof onmessage === "function") this.onmessage = onmessage;
}
function deliverAck(st, item) { if (item.ask) quietly({t: "chan-ack", c: st.id, k: pageKey, n: item.n}); }
Object.defineProperties(Channel.prototype, {
  onmessage: {
    get: function () { return chanState.get(this).onmessage; },
    set: function (fn) {
      var st = chanState.get(this);
      st.onmessage = typeof fn === "function" ? fn : null;
      if (!st.onmessage) return;
      while (st.buffer.length && st.onmessage) {
        var item = st.buffer.shift();
        try { st.onmessage(item.v); } catch (e) { later(e); }
        deliverAck(st, item);
      }
    }
  },
  onclose: {
    get: function () { return chanState.get(this).onclose; },
    set: function (fn) { chanState.get(this).onclose = typeof fn === "function" ? fn : null; }
  },
  closed: { get: function () { return chanState.get(this).closed; } }
});
Channel.prototype.toJSON = function () { return chanState.get(this).id; };
Channel.prototype.close = function () {
  var st = chanState.get(this);
  if (st.closed) return;
  st.buffer = [];
  if (st.id) quietly({t: "chan-close", c: st.id, k: pageKey});
  endChannel(this);
};
Channel.prototype[Symbol.asyncIterator] = function () {
  var ch = this;
  var st = chanState.get(ch);
  return {
    next: function () {
      if (st.buffer.length) {
        var item = st.buffer.shift();
        deliverAck(st, item);
        return Promise.resolve({value: item.v, done: false});
      }
      if (st.closed) return Promise.resolve({value: undefined, done: true});
      return new Promise(function (resolve) { st.waiting.push(resolve); });
    },
    return: function () {
      ch.close();
      return Promise.resolve({value: undefined, done: true});
    },
    [Symbol.asyncIterator]: function () { return this; }
  };
};
function endChannel(ch) {
  var st = chanState.get(ch);
  if (st.closed) return;
  st.closed = true;
  if (st.id) channels.delete(st.id);
  if (!st.buffer.length) {
    var waiting = st.waiting;
    st.waiting = [];
    waiting.forEach(function (resolve) { resolve({value: undefined, done: true}); });
  }
  if (st.onclose) { try { st.onclose(); } catch (e) { later(e); } }
}
function channelValue(ch, value, ask) {
  var st = chanState.get(ch);
  if (st.closed) return;
  st.count++;
  var item = {v: value, n: st.count, ask: ask};
  if (st.onmessage) {
    try { st.onmessage(value); } catch (e) { later(e); }
    deliverAck(st, item);
    return;
  }
  if (st.waiting.length) {
    st.waiting.shift()({value: value, done: false});
    deliverAck(st, item);
    return;
  }
  st.buffer.push(item);
}

// ---- Calls ----
function call(method) {
  var args = Array.prototype.slice.call(arguments, 1);
  var id = ++nextCall;
  var given = [];
  function undo() {
    given.forEach(function (ch) {
      var st = chanState.get(ch);
      channels.delete(st.id);
      st.id = 0;
    });
    nextChannel -= given.length;
  }
  for (var i = 0; i < args.length; i++) {
    var arg = args[i];
    if (!(arg instanceof Channel)) continue;
    var st = chanState.get(arg);
    if (st.id || st.closed) {
      undo();
      return Promise.reject(new Error("orvo: a channel can be passed to one call, before it is closed"));
    }
    st.id = ++nextChannel;
    channels.set(st.id, arg);
    given.push(arg);
  }
  return new Promise(function (resolve, reject) {
    pending.set(id, {method: method, resolve: resolve, reject: reject, channels: given});
    try {
      post({t: "call", id: id, k: pageKey, m: String(method), a: args});
    } catch (e) {
      pending.delete(id);
      undo();
      reject(e);
    }
  });
}

// ---- Events ----
function on(name, fn) {
  if (typeof fn !== "function") throw new TypeError("listener must be a function");
  var entry = {fn: fn};
  var set = listeners.get(name);
  if (!set) { set = new Set(); listeners.set(name, set); }
  set.add(entry);
  return function () {
    var s = listeners.get(name);
    if (s) s.delete(entry);
  };
}
function once(name, fn) {
  if (typeof fn !== "function") throw new TypeError("listener must be a function");
  var off = on(name, function (payload) { off(); fn(payload); });
  return off;
}
function emit(name, payload) {
  var set = listeners.get(name);
  if (!set) return;
  Array.from(set).forEach(function (entry) {
    try { entry.fn(payload); } catch (e) { later(e); }
  });
}

function receiveOne(msg) {
  if (!msg || typeof msg !== "object") return;
  if (msg.t === "event") {
    var p = msg.p;
    if (msg.n === "orvo:preferences") {
      preferences = Object.freeze(p);
    } else if (msg.n === "orvo:window-active") {
      if (typeof p !== "boolean" || p === windowActive) return;
      windowActive = p;
    } else if (msg.n === "orvo:locale") {
      if (!p || typeof p.locale !== "string" || p.locale === locale) return;
      locale = p.locale;
      dir = p.dir === "rtl" ? "rtl" : "ltr";
    }
    emit(msg.n, p);
    return;
  }
  if (msg.k !== pageKey) return;
  if (msg.t === "chan") {
    var ch = channels.get(msg.c);
    if (!ch) return;
    if (msg.end === true) endChannel(ch);
    else channelValue(ch, msg.p, msg.a === 1);
    return;
  }
  if (msg.t === "reply") {
    var c = pending.get(msg.id);
    if (!c) return;
    pending.delete(msg.id);
    c.channels.forEach(endChannel);
    if (msg.ok) c.resolve(msg.v);
    else c.reject(new CallError(c.method, msg.e));
  }
}
function receive(batch) {
  if (Array.isArray(batch)) batch.forEach(receiveOne);
  else receiveOne(batch);
}

// ---- Style sheet: custom properties and the fit rule ----
var styleProps = new Map();
var fitRule = "";
var sheet = null;
var styleEl = null;
function styleText() {
  var decls = [];
  styleProps.forEach(function (v, k) { if (v !== null) decls.push(k + ":" + v); });
  var text = decls.length ? ":root{" + decls.join(";") + "}" : "";
  return text + fitRule;
}
function writeStyle() {
  var text = styleText();
  if (typeof CSSStyleSheet === "function" && "adoptedStyleSheets" in document &&
      "replaceSync" in CSSStyleSheet.prototype) {
    if (!sheet) {
      sheet = new CSSStyleSheet();
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
    }
    sheet.replaceSync(text);
    return;
  }
  if (!styleEl) styleEl = document.createElement("style");
  styleEl.textContent = text;
  if (styleEl.isConnected) return;
  var parent = document.head || document.documentElement;
  if (parent) parent.appendChild(styleEl);
  else document.addEventListener("DOMContentLoaded", function () {
    if (!styleEl.isConnected) (document.head || document.documentElement).appendChild(styleEl);
  }, {once: true});
}
function setProp(name, value) {
  styleProps.set(name, value);
  writeStyle();
}

on("orvo:title-bar", function (p) {
  if (!p) return;
  styleProps.set("--orvo-titlebar-height", p.height + "px");
  styleProps.set("--orvo-titlebar-inset-left", p.left + "px");
  styleProps.set("--orvo-titlebar-inset-right", p.right + "px");
  writeStyle();
});
on("orvo:preferences", function (p) {
  if (!p) return;
  styleProps.set("--orvo-accent", p.accent === null || p.accent === undefined ? null : String(p.accent));
  setProp("--orvo-text-scale", String(p.textScale));
});
on("orvo:window-active", function (active) {
  var root = document.documentElement;
  if (!root) return;
  if (active) root.removeAttribute("data-orvo-window-inactive");
  else root.setAttribute("data-orvo-window-inactive", "");
});

// ---- Theme colour ----
var themeReported = false;
var lastTheme = null;
var domReady = false;
var mediaQueries = new Map();
var colorCanvas = null;
function canvasContext() {
  if (!colorCanvas) {
    colorCanvas = document.createElement("canvas");
    colorCanvas.width = colorCanvas.height = 1;
  }
  return colorCanvas.getContext("2d", {willReadFrequently: true});
}
function hex2(n) {
  n = Math.max(0, Math.min(255, Math.round(n)));
  return (n < 16 ? "0" : "") + n.toString(16);
}
function parseThemeColor(text) {
  text = String(text || "").trim();
  if (!text) return "";
  var ctx = canvasContext();
  if (!ctx) return "";
  ctx.fillStyle = "#000000";
  ctx.fillStyle = text;
  var fromBlack = ctx.fillStyle;
  ctx.fillStyle = "#ffffff";
  ctx.fillStyle = text;
  var fromWhite = ctx.fillStyle;
  if (fromBlack === "#000000" && fromWhite === "#ffffff") return "";
  var v = String(fromBlack).toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(v)) return v + "ff";
  var m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(v);
  if (m) {
    var a = m[4] === undefined ? 255 : parseFloat(m[4]) * 255;
    return "#" + hex2(+m[1]) + hex2(+m[2]) + hex2(+m[3]) + hex2(a);
  }
  ctx.clearRect(0, 0, 1, 1);
  ctx.fillStyle = v;
  ctx.fillRect(0, 0, 1, 1);
  var d = ctx.getImageData(0, 0, 1, 1).data;
  return "#" + hex2(d[0]) + hex2(d[1]) + hex2(d[2]) + hex2(d[3]);
}
function mediaMatches(query) {
  var mq = mediaQueries.get(query);
  if (!mq) {
    mq = window.matchMedia(query);
    mediaQueries.set(query, mq);
    var onChange = function () { checkTheme(); };
    if (mq.addEventListener) mq.addEventListener("change", onChange);
    else if (mq.addListener) mq.addListener(onChange);
  }
  return mq.matches;
}
function currentTheme() {
  var head = document.head;
  if (!head) return "";
  var metas = head.querySelectorAll("meta");
  for (var i = 0; i < metas.length; i++) {
    var meta = metas[i];
    if (String(meta.getAttribute("name") || "").toLowerCase() !== "theme-color") continue;
    var media = meta.getAttribute("media");
    if (media !== null && media.trim() && !mediaMatches(media.trim())) continue;
    var color = parseThemeColor(meta.getAttribute("content"));
    if (color) return color;
  }
  return "";
}
function reportTheme(value, atReady) {
  if (themeReported && value === lastTheme) return;
  if (!atReady && !domReady && !themeReported && value === "") return;
  themeReported = true;
  lastTheme = value;
  quietly({t: "theme-color", v: value});
}
function checkTheme() { reportTheme(currentTheme(), false); }
var observedHead = null;
function watchTheme() {
  var metaObserver = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var r = records[i];
      if (r.type === "attributes" || hasMeta(r.addedNodes) || hasMeta(r.removedNodes)) {
        checkTheme();
        return;
      }
    }
  });
  function hasMeta(nodes) {
    for (var i = 0; i < nodes.length; i++) {
      var n = nodes[i];
      if (n.nodeName === "META" || (n.querySelector && n.querySelector("meta"))) return true;
    }
    return false;
  }
  function observeHead() {
    if (document.head === observedHead) return;
    metaObserver.disconnect();
    observedHead = document.head;
    if (observedHead) metaObserver.observe(observedHead, {childList: true, subtree: true,
      attributes: true, attributeFilter: ["name", "content", "media"]});
    checkTheme();
  }
  new MutationObserver(observeHead).observe(document, {childList: true, subtree: true});
  observeHead();
}

// ---- Fit measurer ----
function FitMeasurer(limits) {
  this.limits = limits || {};
  this.allowance = 0;
  this.started = false;
  this.last = null;
  this.framePending = false;
  this.writeRule();
}
FitMeasurer.prototype.writeRule = function () {
  var l = this.limits;
  var a = this.allowance;
  var decls = ["width:max-content"];
  if (l.minWidth > 0) decls.push("min-width:" + Math.max(l.minWidth - a, 0) + "px");
  if (l.maxWidth > 0) decls.push("max-width:" + Math.max(l.maxWidth - a, 0) + "px");
  if (l.minHeight > 0) decls.push("min-height:" + l.minHeight + "px");
  fitRule = ":where(:root){" + decls.join(";") + "}";
  writeStyle();
};
FitMeasurer.prototype.measure = function (fromObserver) {
  var root = document.documentElement;
  if (!root) return;
  var scroller = document.scrollingElement || root;
  var sw = Math.max(window.innerWidth - scroller.clientWidth, 0);
  var sh = Math.max(window.innerHeight - scroller.clientHeight, 0);
  var box = root.getBoundingClientRect();
  var maxH = this.limits.maxHeight || 0;
  var allowance = maxH > 0 && box.height > maxH ? sw : 0;
  if (allowance !== this.allowance) {
    this.allowance = allowance;
    if (!fromObserver) {
      this.writeRule();
      box = root.getBoundingClientRect();
    } else if (!this.framePending) {
      var self = this;
      this.framePending = true;
      requestAnimationFrame(function () { self.framePending = false; self.writeRule(); });
    }
  }
  var body = document.body;
  var report = {w: box.width, h: box.height, sw: sw,
    sh: body && body.scrollWidth > body.clientWidth ? sh : 0};
  var last = this.last;
  if (last && last.w === report.w && last.h === report.h && last.sw === report.sw &&
      last.sh === report.sh) return;
  this.last = report;
  quietly({t: "content-size", w: report.w, h: report.h, sw: report.sw, sh: report.sh});
};
FitMeasurer.prototype.start = function () {
  if (this.started) return;
  this.started = true;
  var self = this;
  this.measure(false);
  if (typeof ResizeObserver === "function")
    new ResizeObserver(function () { self.measure(true); }).observe(document.documentElement);
  window.addEventListener("resize", function () { self.measure(false); });
};
FitMeasurer.prototype.setLimits = function (limits) {
  this.limits = limits || {};
  this.writeRule();
  if (this.started) this.measure(false);
};

// ---- Find in page ----
var findState = null;
var findSheetAdded = false;
var SKIP = {SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, TEXTAREA: 1};
function hasHighlights() { return typeof Highlight === "function" && window.CSS && CSS.highlights; }
function collectMatches(text, matchCase) {
  var ranges = [];
  var body = document.body;
  if (!body || !text) return ranges;
  var needle = matchCase ? text : text.toLowerCase();
  var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT, {
    acceptNode: function (node) {
      for (var el = node.parentElement; el && el !== body.parentElement; el = el.parentElement) {
        if (SKIP[el.nodeName]) return NodeFilter.FILTER_REJECT;
        if (el.getClientRects().length === 0) return NodeFilter.FILTER_REJECT;
      }
      return NodeFilter.FILTER_ACCEPT;
    }
  });
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var hay = matchCase ? node.data : node.data.toLowerCase();
    var at = 0;
    for (;;) {
      var found = hay.indexOf(needle, at);
      if (found < 0) break;
      var range = document.createRange();
      range.setStart(node, found);
      range.setEnd(node, found + needle.length);
      ranges.push(range);
      at = found + needle.length;
    }
  }
  return ranges;
}
function stopFind() {
  if (!hasHighlights() && findState) {
    var sel = window.getSelection();
    if (sel) sel.removeAllRanges();
  }
  findState = null;
  if (hasHighlights()) {
    CSS.highlights.delete("orvo-find");
    CSS.highlights.delete("orvo-find-active");
  }
}
function find(text, options) {
  options = options || {};
  text = String(text);
  var matchCase = !!options.matchCase;
  if (!(options.next && findState && findState.text === text && findState.matchCase === matchCase))
    findState = {text: text, matchCase: matchCase, ranges: collectMatches(text, matchCase), index: -1};
  var st = findState;
  var n = st.ranges.length;
  if (!n) {
    stopFind();
    return {matches: 0, active: 0};
  }
  if (st.index < 0) st.index = options.backward ? n - 1 : 0;
  else st.index = options.backward ? (st.index - 1 + n) % n : (st.index + 1) % n;
  var current = st.ranges[st.index];
  if (hasHighlights()) {
    if (!findSheetAdded && "adoptedStyleSheets" in document && typeof CSSStyleSheet === "function") {
      var s = new CSSStyleSheet();
      s.replaceSync("::highlight(orvo-find){background-color:#fdeb62;color:black}" +
        "::highlight(orvo-find-active){background-color:#ff9632;color:black}");
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([s]);
      findSheetAdded = true;
    }
    CSS.highlights.set("orvo-find", new Highlight(...st.ranges));
    CSS.highlights.set("orvo-find-active", new Highlight(current));
  } else {
    var sel = window.getSelection();
    if (sel) { sel.removeAllRanges(); sel.addRange(current); }
  }
  var el = current.startContainer.parentElement;
  if (el && el.scrollIntoView) el.scrollIntoView({block: "center", inline: "nearest"});
  return {matches: n, active: st.index + 1};
}

// ---- Input listeners ----
function regionOf(el) {
  var value = getComputedStyle(el).getPropertyValue("--app-region").trim();
  if (value) return value;
  if (!CSS.supports || !CSS.supports("-webkit-app-region", "drag")) return "";
  for (var e = el; e; e = e.parentElement) {
    var r = getComputedStyle(e).getPropertyValue("-webkit-app-region").trim();
    if (r === "drag" || r === "no-drag") return r;
  }
  return "";
}
function isInteractive(el) {
  for (var e = el; e; e = e.parentElement) {
    var tag = e.nodeName;
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || tag === "BUTTON" ||
        tag === "SUMMARY" || tag === "LABEL") return true;
    if (tag === "A" && e.hasAttribute("href")) return true;
    if ((tag === "VIDEO" || tag === "AUDIO") && e.hasAttribute("controls")) return true;
    var editable = e.getAttribute && e.getAttribute("contenteditable");
    if (editable !== null && editable !== undefined && editable !== "false") return true;
  }
  return false;
}
window.addEventListener("mousedown", function (ev) {
  if (ev.button !== 0) return;
  var el = ev.target instanceof Element ? ev.target : ev.target && ev.target.parentElement;
  if (!el || regionOf(el) !== "drag" || isInteractive(el)) return;
  ev.preventDefault();
  quietly({t: ev.detail === 2 ? "dblclick" : "drag"});
}, true);
var ownDrag = false;
window.addEventListener("dragstart", function () { ownDrag = true; }, true);
window.addEventListener("dragend", function () { ownDrag = false; }, true);
function isFileDrag(ev) {
  if (ownDrag || !ev.dataTransfer) return false;
  return Array.prototype.indexOf.call(ev.dataTransfer.types || [], "Files") >= 0;
}
window.addEventListener("dragover", function (ev) {
  if (isFileDrag(ev) && !ev.defaultPrevented) ev.preventDefault();
});
window.addEventListener("drop", function (ev) {
  if (!isFileDrag(ev)) return;
  var msg = {t: "drop", x: Math.round(ev.clientX), y: Math.round(ev.clientY)};
  var files = ev.dataTransfer.files;
  try { post(msg, files); } catch (e) { quietly(msg); }
}, true);
window.addEventListener("drop", function (ev) {
  if (isFileDrag(ev) && !ev.defaultPrevented) ev.preventDefault();
});
window.addEventListener("keydown", function (ev) {
  if (ev.key !== "Escape" || ev.isComposing) return;
  setTimeout(function () { if (!ev.defaultPrevented) quietly({t: "escape"}); }, 0);
});
var NOT_TEXT = {button: 1, checkbox: 1, color: 1, file: 1, hidden: 1, image: 1, radio: 1, range: 1,
  reset: 1, submit: 1};
function isTextField(el) {
  if (el.nodeName === "TEXTAREA") return true;
  return el.nodeName === "INPUT" && !NOT_TEXT[String(el.type || "text").toLowerCase()];
}
window.addEventListener("contextmenu", function (ev) {
  var path = ev.composedPath ? ev.composedPath() : [ev.target];
  var target = path[0];
  if (target && !(target instanceof Element)) target = target.parentElement;
  var msg = {t: "context-menu", x: ev.clientX, y: ev.clientY};
  if (target) {
    var field = null;
    for (var e = target; e; e = e.parentElement) if (isTextField(e)) { field = e; break; }
    if ((field && !field.disabled && !field.readOnly) || target.isContentEditable) msg.e = true;
    var selected = "";
    if (field && field.type === "password") selected = "";
    else if (field && typeof field.selectionStart === "number" && field.selectionEnd > field.selectionStart)
      selected = field.value.slice(field.selectionStart, field.selectionEnd);
    else selected = String(window.getSelection() || "");
    if (selected) msg.s = selected;
    var link = target.closest("a[href]");
    if (link) {
      msg.l = link.href;
      var lt = (link.textContent || "").trim();
      if (lt) msg.lt = lt;
    }
    var img = target.closest("img");
    if (img && img.currentSrc) msg.i = img.currentSrc;
    var media = target.closest("video,audio");
    if (media && media.currentSrc) msg.m = media.currentSrc;
  }
  quietly(msg);
}, true);

// ---- Globals ----
var fitMeasurer = null;
var winApi = Object.freeze({
  minimize: function () { return call("orvo:window.Minimize"); },
  maximize: function () { return call("orvo:window.Maximize"); },
  unmaximize: function () { return call("orvo:window.Unmaximize"); },
  toggleMaximize: function () { return call("orvo:window.ToggleMaximize"); },
  isMaximized: function () { return call("orvo:window.IsMaximized"); },
  toggleFullScreen: function () { return call("orvo:window.ToggleFullScreen"); },
  close: function () { return call("orvo:window.Close"); },
  setTitle: function (title) { return call("orvo:window.SetTitle", title); }
});
var api = {
  call: call,
  channel: function (fn) { return new Channel(fn); },
  on: on,
  once: once,
  CallError: CallError,
  window: winApi
};
Object.defineProperties(api, {
  platform: {value: cfg.platform, enumerable: true},
  windowId: {value: cfg.windowId, enumerable: true},
  version: {value: cfg.version, enumerable: true},
  preferences: {get: function () { return preferences; }, enumerable: true},
  locale: {get: function () { return locale; }, enumerable: true},
  dir: {get: function () { return dir; }, enumerable: true},
  windowActive: {get: function () { return windowActive; }, enumerable: true}
});
Object.freeze(api);
Object.defineProperty(window, "orvo", {value: api, enumerable: true, writable: false, configurable: false});
Object.defineProperty(window, "__orvo", {
  value: Object.freeze({receive: receive, find: find, stopFind: stopFind}),
  enumerable: false, writable: false, configurable: false
});

watchTheme();
if (cfg.fit) {
  fitMeasurer = new FitMeasurer(cfg.fit);
  on("orvo:fit-content", function (p) { fitMeasurer.setLimits(p); });
}
function ready() {
  domReady = true;
  reportTheme(currentTheme(), true);
  if (fitMeasurer) fitMeasurer.start();
  quietly({t: "dom-ready"});
}
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready, {once: true});
else ready();
)JS";

}  // namespace orvo::bridge
