/*
 * Gives the guide's tests a throwaway home folder laid out like a Mac with the application in its
 * Applications folder. The constructor builds the tree, options points a Guide at it with short
 * waits, and the other methods add tools or files and read back what the standin tools logged. The
 * log's place travels in an environment variable of the whole process, so a test should keep one
 * fakeMac alive at a time.
 */
#include "apps/mac/internal/firstrun/guide_test_support.h"

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/filepath.h"
#include "base/files.h"
#include "base/system_tools.h"
#include "base/testing/patience.h"

namespace kuvo::firstrun::testing {

namespace {

using namespace std::chrono_literals;
namespace fp = base::filepath;

std::string standin(std::string_view name) {
  std::optional<std::string> dir = base::StandinToolsDir();
  // The fallback is a relative path and so depends on the working directory of the test.
  return fp::Join({dir ? *dir : std::string("standin/tools"), name});
}

void mustWrite(const std::string& path, std::string_view text, int mode) {
  (void)base::MkdirAll(fp::Dir(path), 0755);
  // Setup failures abort, since a test on a half-built home would mislead. The mode is set again
  // afterwards because the umask can trim the one given at creation, and an existing file keeps
  // its old one.
  if (!base::WriteFile(path, text, mode)) std::abort();
  (void)::chmod(path.c_str(), mode);
}

}  // namespace

fakeMac::fakeMac() {
  base::Result<std::string> made = base::MkdirTemp("", "firstrun-home-*");
  if (!made) std::abort();
  home_ = *made;
  std::string contents = fp::Join({home_, "Applications", "Kuvo.app", "Contents"});
  mustWrite(fp::Join({contents, "MacOS", "Kuvo"}), "", 0755);
  std::string engine = fp::Join({contents, "Resources", "engine"});
  (void)base::MkdirAll(engine, 0755);
  // The engine's node is a link to the standin, so the guide's init, setup and probe commands run
  // that program.
  if (::symlink(standin("node").c_str(), fp::Join({engine, "node"}).c_str()) != 0) std::abort();
  mustWrite(fp::Join({engine, "zib", "src", "cli.ts"}), "// the engine\n", 0644);
  (void)base::MkdirAll(fp::Join({home_, ".local", "bin"}), 0755);
  (void)base::MkdirAll(fp::Join({home_, "fakes"}), 0755);
  setenv("KUVO_STANDIN_LOG", fp::Join({home_, "calls.jsonl"}).c_str(), 1);
}

fakeMac::~fakeMac() {
  // Unset before the folder goes, so that later children are not pointed at a deleted log.
  unsetenv("KUVO_STANDIN_LOG");
  (void)base::RemoveAll(home_);
}

zibcli::Where fakeMac::where() const {
  return zibcli::Where{
      .Home = home_,
      .Executable = fp::Join({home_, "Applications", "Kuvo.app", "Contents", "MacOS", "Kuvo"})};
}

Options fakeMac::options() const {
  // Folders are searched in order, so a tool from linkTool wins over one of the same name from
  // fake. FreeApp lies inside the home and does not exist until a test creates it.
  return Options{.Where = where(),
                 .Path = fp::Join({home_, ".local", "bin"}) + ":" + fp::Join({home_, "fakes"}) +
                         ":/usr/bin:/bin",
                 .Poll = 50ms,
                 .Wait = 5s,
                 .Again = 10ms,
                 .FreeApp = fp::Join({home_, "FreeApp.app"})};
}

void fakeMac::linkTool(std::string_view name) const {
  std::string to = fp::Join({home_, ".local", "bin", name});
  if (::symlink(standin(name).c_str(), to.c_str()) != 0) std::abort();
}

void fakeMac::addCore() const {
  // Placed in ~/.local/bin and executable because find accepts the core nowhere else.
  mustWrite(fp::Join({home_, ".local", "bin", "zezur-core"}), "#!/bin/sh\nexit 0\n", 0755);
}

void fakeMac::fake(std::string_view name, std::string_view script) const {
  mustWrite(fp::Join({home_, "fakes", name}), script, 0755);
}

void fakeMac::write(std::string_view relative, std::string_view text, int mode) const {
  mustWrite(fp::Join({home_, relative}), text, mode);
}

std::string fakeMac::read(std::string_view relative) const {
  base::Result<std::string> text = base::ReadFile(fp::Join({home_, relative}));
  // A missing file reads as empty text, so calls gives an empty list before the first logged
  // command.
  return text ? *text : "";
}

std::vector<std::string> fakeMac::calls() const {
  std::vector<std::string> out;
  std::string text = read("calls.jsonl");
  size_t at = 0;
  while (at < text.size()) {
    // "a\nb\n" gives "a" and "b": the final newline adds no empty entry, and a last line without
    // one is still returned.
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

bool refused(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On loopback a listener accepts at once and a closed port refuses at once.
  const bool no =
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  // True for an active refusal alone; another connect error gives false, so this is not simply the
  // opposite of listening.
  return no;
}

bool eventually(const std::function<bool()>& pred) { return base::testing::Eventually(pred, 10ms); }

}  // namespace kuvo::firstrun::testing
