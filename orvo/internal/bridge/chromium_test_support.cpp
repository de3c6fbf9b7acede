#include "orvo/internal/bridge/chromium_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/base64.h"
#include "base/files.h"
#include "base/json.h"

namespace orvo::bridge::testing {

const char kRecordingHandler[] =
    "window.webkit={messageHandlers:{orvo:{postMessage:function(m){"
    "(window.__posts=window.__posts||[]).push(String(m));}}}};\n";

namespace {

constexpr const char* kBrowser = "/usr/bin/chromium-headless-shell";

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Whether a process of the group still runs: its exited members stay there
// until whoever adopted them reaps them, which a container's first process
// may do late or never.
bool groupRunning(pid_t group) {
  std::error_code ec;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator("/proc", ec)) {
    base::Result<std::string> stat = base::ReadFileCapped(entry.path().string() + "/stat", 4096);
    if (!stat) continue;
    // "pid (name) state ppid pgrp ...": the name may hold anything but the
    // last parenthesis.
    size_t close = stat->rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int pgrp = 0;
    if (std::sscanf(stat->c_str() + close + 1, " %c %*d %d", &state, &pgrp) != 2) continue;
    if (pgrp == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

}  // namespace

base::Result<Chromium*> Chromium::Shared() {
  static Chromium* shared = nullptr;
  static base::Error failed;
  if (shared != nullptr) return shared;
  if (failed) return base::Fail(failed);
  if (access(kBrowser, X_OK) != 0) {
    failed = base::Errorf(
        "{} is missing: the page runtime tests need Debian's chromium-headless-shell "
        "(tools/setup/setup.sh installs it from tools/setup/deps/web.list)",
        kBrowser);
    return base::Fail(failed);
  }
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    failed = base::Errorf("pipe: {}", std::strerror(errno));
    return base::Fail(failed);
  }
  auto* c = new Chromium();  // lives for the test binary; its destructor ends the browser
  char profile[] = "/tmp/orvo-chromium-XXXXXX";
  if (mkdtemp(profile) == nullptr) {
    failed = base::Errorf("mkdtemp: {}", std::strerror(errno));
    return base::Fail(failed);
  }
  c->profile_ = profile;
  std::string userData = "--user-data-dir=" + c->profile_;
  pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own, so that its end can wait for every helper
    // process it starts: they write to the profile as they shut down.
    setpgid(0, 0);
    // The browser reads commands on fd 3 and writes answers on fd 4. The pipes
    // may already sit there (a binary started from a shell has only 0-2 open),
    // where dup2 would keep their close-on-exec flag or overwrite one with the
    // other: both move above 4 first.
    int commands = fcntl(in[0], F_DUPFD, 5);
    int answers = fcntl(out[1], F_DUPFD, 5);
    dup2(commands, 3);
    dup2(answers, 4);
    close(commands);
    close(answers);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(kBrowser, kBrowser, "--no-sandbox", "--remote-debugging-pipe", "--headless",
          "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--mute-audio",
          "--host-resolver-rules=MAP * ~NOTFOUND", "--no-proxy-server", userData.c_str(),
          "about:blank", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  c->pid_ = pid;
  c->toBrowser_ = in[1];
  c->fromBrowser_ = out[0];
  signal(SIGPIPE, SIG_IGN);
  base::Result<base::Json> version = c->send("Browser.getVersion", base::Json::object(), false);
  if (!version) {
    failed = base::Wrap(version.error(), "chromium did not answer");
    delete c;
    return base::Fail(failed);
  }
  shared = c;
  std::atexit([] { delete shared; });
  return shared;
}

Chromium::~Chromium() {
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // The helpers outlive the browser by a moment, and one of them writes the
    // profile's session storage on its way out: removed before they are all
    // gone, the profile came back. A helper that hangs is killed.
    for (int i = 0; i < 500 && groupRunning(pid_); i++) usleep(10'000);
    kill(-pid_, SIGKILL);
  }
  std::error_code ec;
  if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
}

base::Result<base::Json> Chromium::send(const std::string& method, const base::Json& params,
                                        bool inTab) {
  int64_t id = ++nextID_;
  base::Json command = base::Json::object();
  command["id"] = id;
  command["method"] = method;
  command["params"] = params;
  if (inTab) command["sessionId"] = session_;
  if (!writeAll(toBrowser_, command.dump() + std::string(1, '\0')))
    return base::Fail(base::Errorf("writing to chromium: {}", std::strerror(errno)));
  for (;;) {
    size_t end = buffer_.find('\0');
    while (end == std::string::npos) {
      char chunk[65536];
      ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return base::Fail(base::Error::New("chromium closed its pipe"));
      buffer_.append(chunk, static_cast<size_t>(n));
      end = buffer_.find('\0');
    }
    std::string text = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    base::Result<base::Json> reply = base::ParseJSON(text);
    if (!reply) return base::Fail(reply.error());
    if (!reply->contains("id") || (*reply)["id"] != id) continue;  // an event or another reply
    if (reply->contains("error"))
      return base::Fail(base::Errorf("{}: {}", method, (*reply)["error"].dump()));
    return (*reply)["result"];
  }
}

base::Result<void> Chromium::Open(const std::string& documentStart, const std::string& html) {
  Close();
  base::Result<base::Json> target = send("Target.createTarget", {{"url", "about:blank"}}, false);
  if (!target) return base::Fail(target.error());
  target_ = (*target)["targetId"];
  base::Result<base::Json> attached =
      send("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, false);
  if (!attached) return base::Fail(attached.error());
  session_ = (*attached)["sessionId"];
  for (auto [method, params] : std::vector<std::pair<std::string, base::Json>>{
           {"Page.enable", base::Json::object()},
           {"Page.addScriptToEvaluateOnNewDocument", {{"source", documentStart}}},
           {"Page.navigate",
            {{"url", "data:text/html;base64," + base::base64::Encode(html, base::base64::kStd)}}},
       }) {
    if (base::Result<base::Json> r = send(method, params, true); !r) return base::Fail(r.error());
  }
  base::Result<std::string> loaded = Eval(
      "new Promise(r=>{if(document.readyState==='complete')r(true);"
      "else addEventListener('load',()=>r(true),{once:true});})");
  if (!loaded) return base::Fail(loaded.error());
  return base::Ok();
}

base::Result<std::string> Chromium::Eval(const std::string& expression) {
  base::Result<base::Json> r =
      send("Runtime.evaluate",
           {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, true);
  if (!r) return base::Fail(r.error());
  if (r->contains("exceptionDetails"))
    return base::Fail(base::Errorf("page threw: {}", (*r)["exceptionDetails"].dump()));
  const base::Json& result = (*r)["result"];
  if (!result.contains("value")) return std::string();
  return result["value"].dump();
}

base::Result<std::vector<std::string>> Chromium::TakePosts(size_t skip) {
  base::Result<std::string> text =
      Eval("(()=>{const p=window.__posts||[];window.__posts=[];return p;})()");
  if (!text) return base::Fail(text.error());
  base::Result<base::Json> list = base::ParseJSON(*text);
  if (!list) return base::Fail(list.error());
  std::vector<std::string> posts;
  for (const base::Json& p : *list) posts.push_back(p.get<std::string>().substr(skip));
  return posts;
}

void Chromium::Close() {
  if (target_.empty()) return;
  (void)send("Target.closeTarget", {{"targetId", target_}}, false);
  target_.clear();
  session_.clear();
}

}  // namespace orvo::bridge::testing
