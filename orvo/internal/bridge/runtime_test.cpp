/*
 * Runs the bridge script in a real Chromium page and checks both directions of its traffic: what
 * the page posts out, and what incoming messages do to the page. The tests share one fixture, and
 * each must open a page before it evaluates script or reads posts. Script is evaluated to drive
 * the page, then the posts recorded since the last read are compared with exact JSON. Because
 * reading drains the record, a test that cares only about later messages first reads and drops the
 * start-up ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/bridge/chromium_test_support.h"
#include "orvo/internal/bridge/config.h"

namespace orvo::bridge {
namespace {

using testing::Chromium;

constexpr char kSecret[] = "SECRETSECRETSECRETSECRET22";

class Runtime : public ::testing::Test {
 protected:
  // Opens a page with the recording handler and the bridge script.
  void open(const std::string& html, std::optional<FitContent> fit = std::nullopt) {
    // The browser is shared between tests, so the fixture only borrows it and closes the page, not
    // the process.
    base::Result<Chromium*> browser = Chromium::Shared();
    ASSERT_TRUE(browser.has_value()) << browser.error().Message();
    chrome = *browser;
    Config config{.Platform = "darwin",
                  .WindowID = 7,
                  .Version = FrameworkVersion(),
                  .Secret = kSecret,
                  .Locale = "en",
                  .Dir = "ltr",
                  .Fit = fit};
    // The recording handler is joined in front of the bridge script, so it is in place before the
    // script can post anything.
    base::Result<void> opened =
        chrome->Open(std::string(testing::kRecordingHandler) + Script(config), html);
    ASSERT_TRUE(opened.has_value()) << opened.error().Message();
  }
  void TearDown() override {
    // Stays null when a test never obtained a browser.
    if (chrome != nullptr) chrome->Close();
  }
  // Returns the result as JSON text, so strings come back with their quotes. A promise is awaited,
  // which is why statements that would otherwise yield a pending call end in ";0".
  std::string eval(const std::string& expression) {
    base::Result<std::string> v = chrome->Eval(expression);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().Message());
    return v ? *v : "";
  }
  std::vector<std::string> posts() {
    // Lets zero-delay timers and observers of the page run first.
    eval("new Promise(r=>setTimeout(r,0))");
    // Subtracting one leaves out the terminating NUL, giving the 26 characters of the secret.
    base::Result<std::vector<std::string>> p = chrome->TakePosts(sizeof kSecret - 1);
    EXPECT_TRUE(p.has_value());
    return p ? *p : std::vector<std::string>{};
  }

  Chromium* chrome = nullptr;
};

TEST_F(Runtime, ReadinessGlobalsAndThemeColour) {
  open("<html><head></head><body>x</body></html>");
  EXPECT_EQ(posts(),
            (std::vector<std::string>{R"({"t":"theme-color","v":""})", R"({"t":"dom-ready"})"}));
  EXPECT_EQ(eval("[orvo.platform, orvo.windowId, orvo.locale, orvo.dir, orvo.windowActive]"),
            R"(["darwin",7,"en","ltr",true])");
  // The bridge object is hidden from enumeration but still reachable by name, as the later tests
  // rely on.
  EXPECT_EQ(eval("Object.keys(window).includes('__orvo')"), "false");
  struct Case {
    const char* content;
    const char* reported;
  };
  for (const Case& c :
       std::vector<Case>{{"red", "#ff0000ff"}, {"rgba(0, 0, 0, 0.5)", "#00000080"}}) {
    // Replacing all children of head leaves a single theme-color meta. Colours are reported as
    // #rrggbbaa: an alpha of 0.5 is 127.5 of 255, rounded to 128, hence 80.
    eval(std::string(
             "(()=>{const m=document.createElement('meta');m.name='theme-color';m.content='") +
         c.content + "';document.head.replaceChildren(m);})()");
    EXPECT_EQ(posts(), (std::vector<std::string>{std::string(R"({"t":"theme-color","v":")") +
                                                 c.reported + R"("})"}));
  }
}

TEST_F(Runtime, CallsAndChannels) {
  open("<body></body>");
  // Drops the start-up posts, so that the size check below counts calls alone.
  posts();
  // Two fresh channels get consecutive ids; a channel passed twice or closed is refused.
  eval("window.a=orvo.channel();window.b=orvo.channel();orvo.call('S.M',a,1,b);0");
  EXPECT_EQ(eval("orvo.call('S.M',a).then(()=>'ok',e=>e.message)"),
            R"("orvo: a channel can be passed to one call, before it is closed")");
  eval("window.c=orvo.channel();c.close();0");
  EXPECT_EQ(eval("orvo.call('S.M',c).then(()=>'ok',e=>e.message)"),
            R"("orvo: a channel can be passed to one call, before it is closed")");
  std::vector<std::string> sent = posts();
  // Three calls were made, but the two refused ones posted nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("id":1,)"), std::string::npos);
  // Channels travel as their ids: the arguments a, 1, b become 1, 1, 2.
  EXPECT_NE(sent[0].find(R"("m":"S.M","a":[1,1,2]})"), std::string::npos);
  // The key is read from the sent call, skipping the five characters of its label. Incoming
  // messages must repeat it: below, the value sent with another key is neither delivered nor
  // acknowledged.
  std::string k = sent[0].substr(sent[0].find(R"("k":")") + 5);
  k = k.substr(0, k.find('"'));

  // Values before onmessage are buffered and acknowledged only once delivered.
  eval("__orvo.receive([{t:'chan',c:1,k:'" + k + "',p:'x'},{t:'chan',c:1,k:'" + k +
       "',a:1,p:'y'},{t:'chan',c:1,k:'other',p:'z'}]);0");
  EXPECT_TRUE(posts().empty());
  eval("window.got=[];a.onmessage=v=>got.push(v);0");
  EXPECT_EQ(eval("got"), R"(["x","y"])");
  EXPECT_EQ(posts(),
            (std::vector<std::string>{R"({"t":"chan-ack","c":1,"k":")" + k + R"(","n":2})"}));
  // The reply ends the call's channels and resolves the promise.
  eval("window.p=orvo.call('S.V');0");
  // Refused calls use up ids too: the first call took 1, the two refusals 2 and 3, so this one is
  // 4 and the next 5.
  eval("__orvo.receive({t:'reply',id:4,k:'" + k + "',ok:true,v:42});0");
  EXPECT_EQ(eval("p"), "42");
  // A failed reply closes the channels of its call just as a successful one would.
  eval("__orvo.receive({t:'reply',id:1,k:'" + k + "',ok:false,e:'nope'});0");
  EXPECT_EQ(eval("[a.closed,b.closed]"), "[true,true]");
  eval("window.q=orvo.call('S.W').catch(e=>[e.name,e.method,e.message]);0");
  eval("__orvo.receive({t:'reply',id:5,k:'" + k + "',ok:false});0");
  EXPECT_EQ(eval("q"), R"(["CallError","S.W","unknown error"])");
  posts();
}

TEST_F(Runtime, EventsThatChangeNothingCallNoListener) {
  open("<body></body>");
  eval(
      "window.heard=[];orvo.on('orvo:window-active',v=>heard.push(['a',v]));"
      "orvo.on('orvo:locale',v=>heard.push(['l',v.locale]));0");
  // The page starts active with locale en. The first event repeats that state, the second is not a
  // boolean, and the third keeps the locale although its direction differs, so only the last two
  // reach the listeners.
  eval(
      "__orvo.receive([{t:'event',n:'orvo:window-active',p:true},"
      "{t:'event',n:'orvo:window-active',p:'no'},"
      "{t:'event',n:'orvo:locale',p:{locale:'en',dir:'rtl'}},"
      "{t:'event',n:'orvo:window-active',p:false},"
      "{t:'event',n:'orvo:locale',p:{locale:'ar',dir:'rtl'}}]);0");
  EXPECT_EQ(eval("heard"), R"([["a",false],["l","ar"]])");
  EXPECT_EQ(eval("[orvo.dir, document.documentElement.hasAttribute('data-orvo-window-inactive')]"),
            R"(["rtl",true])");
}

TEST_F(Runtime, FindCountsMatchesAndSteps) {
  open("<body><p>ababab</p><p>aaa</p><script>var hidden='abab'</script></body>");
  // Text inside the script element is not searched; counting it would give 5 instead of 3.
  EXPECT_EQ(eval("__orvo.find('ab',{})"), R"({"matches":3,"active":1})");
  // Stepping backward from the first match wraps round to the last.
  EXPECT_EQ(eval("__orvo.find('ab',{next:true,backward:true})"), R"({"matches":3,"active":3})");
  // Matches do not overlap: "aaa" holds one "aa", not two.
  EXPECT_EQ(eval("__orvo.find('aa',{})"), R"({"matches":1,"active":1})");
  // A new backward search starts at the last match.
  EXPECT_EQ(eval("__orvo.find('ab',{backward:true})"), R"({"matches":3,"active":3})");
  EXPECT_EQ(eval("__orvo.find('AB',{matchCase:true})"), R"({"matches":0,"active":0})");
  eval("__orvo.stopFind();0");
}

TEST_F(Runtime, DragRegionsEscapeAndContextMenu) {
  open(
      "<body><div id=bar style='--app-region:drag;height:20px'>t<button id=b>x</button></div>"
      "<a id=l href='https://example.com/x'> Link </a><img id=i src='data:image/gif;base64,"
      "R0lGODlhAQABAAAAACw='><input id=f value=hello></body>");
  posts();
  // Elements are reached through their ids as window properties. The click count in detail picks
  // the message, 1 for drag and 2 for dblclick, while the button inside the drag region posts
  // nothing.
  eval(
      "for(const d of [1,2])bar.dispatchEvent(new MouseEvent('mousedown',"
      "{bubbles:true,cancelable:true,button:0,detail:d}));"
      "b.dispatchEvent(new MouseEvent('mousedown',{bubbles:true,button:0,detail:1}));0");
  EXPECT_EQ(posts(), (std::vector<std::string>{R"({"t":"drag"})", R"({"t":"dblclick"})"}));
  // The page cancels Escape in the input, so only the one on the body is posted. This holds even
  // though the page's listener is added after the bridge script has run.
  eval(
      "addEventListener('keydown',e=>{if(e.target.id==='f')e.preventDefault()});"
      "f.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape',bubbles:true,cancelable:true}));"
      "document.body.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape',bubbles:true,"
      "cancelable:true}));0");
  EXPECT_EQ(posts(), (std::vector<std::string>{R"({"t":"escape"})"}));
  // Selecting 1 to 3 of "hello" gives "el". The link's text is reported without its surrounding
  // spaces.
  eval(
      "l.dispatchEvent(new MouseEvent('contextmenu',{bubbles:true,composed:true,"
      "clientX:5,clientY:6}));"
      "f.focus();f.setSelectionRange(1,3);"
      "f.dispatchEvent(new MouseEvent('contextmenu',{bubbles:true,composed:true,"
      "clientX:3,clientY:4}));0");
  std::vector<std::string> menus = posts();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0],
            R"({"t":"context-menu","x":5,"y":6,"l":"https://example.com/x","lt":"Link"})");
  EXPECT_EQ(menus[1], R"({"t":"context-menu","x":3,"y":4,"e":true,"s":"el"})");
}

TEST_F(Runtime, FitReportsOnlyOnChange) {
  // The doctype avoids quirks mode, where body would stretch to the viewport, and the zero margin
  // makes the content exactly as tall as the box.
  open(
      "<!DOCTYPE html><body style='margin:0'><div id=box "
      "style='width:120px;height:80px'></div></body>",
      FitContent{.MaxHeight = 500});
  std::vector<std::string> first = posts();
  // Other start-up messages are posted as well, so only the size reports are counted.
  ASSERT_EQ(std::count_if(
                first.begin(), first.end(),
                [](const std::string& p) { return p.find("content-size") != std::string::npos; }),
            1);
  eval("dispatchEvent(new Event('resize'));0");
  EXPECT_TRUE(posts().empty());
  // The first frame callback runs before that frame's layout; waiting for a second lets the new
  // height be laid out and observed before the posts are read.
  eval(
      "box.style.height='90px';new "
      "Promise(r=>requestAnimationFrame(()=>requestAnimationFrame(r)))");
  std::vector<std::string> next = posts();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0].find(R"("h":90)"), std::string::npos) << next[0];
}

}  // namespace
}  // namespace orvo::bridge
