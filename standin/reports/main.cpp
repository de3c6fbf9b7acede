// standin_reports: the stand-in report endpoint on its own, for the demo and
// the checks that run it.
//
//   standin_reports --record FILE
//
// Answers every report with 200 on 127.0.0.1 (a free port) until interrupted
// or terminated; its URL, as the application's report endpoint takes it,
// goes to standard error after "standin_reports: listening on ". FILE is
// created anew and gets one JSON line per request as it arrives:
// {"method":…,"path":…,"contentType":…,"body":…}, the body as received.

#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/json.h"
#include "standin/reports/endpoint.h"

namespace {

int usage() {
  std::fputs("usage: standin_reports --record FILE\n", stderr);
  return 2;
}

std::string recordLine(const standin::reports::Received& got) {
  base::Json line = base::Json::object();
  line["method"] = got.method;
  line["path"] = got.path;
  auto type = got.headers.find("content-type");
  line["contentType"] = type == got.headers.end() ? "" : type->second;
  line["body"] = got.body;
  base::Result<std::string> text = base::EncodeJSON(line);
  // A body that is not UTF-8 is written with U+FFFD, so encoding cannot fail
  // on it; anything else is a fault worth seeing in the record.
  return text ? *text + "\n" : "{\"error\":\"the request could not be recorded\"}\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string recordPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--record" && i + 1 < argc) {
      recordPath = argv[++i];
    } else {
      return usage();
    }
  }
  if (recordPath.empty()) return usage();

  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  base::Result<base::File> record = base::File::Create(recordPath, 0600);
  if (!record) {
    std::fprintf(stderr, "standin_reports: %s\n", record.error().Message().c_str());
    return 1;
  }
  base::Result<std::unique_ptr<standin::reports::Endpoint>> endpoint =
      standin::reports::Endpoint::Start();
  if (!endpoint) {
    std::fprintf(stderr, "%s\n", endpoint.error().Message().c_str());
    return 1;
  }
  // Each line is written whole before the client gets its answer, so a
  // reader that saw the application finish a send finds its report.
  (*endpoint)->OnReceived([&record](const standin::reports::Received& got) {
    base::Result<void> wrote = record->Write(recordLine(got));
    if (!wrote) std::fprintf(stderr, "standin_reports: %s\n", wrote.error().Message().c_str());
  });
  std::fprintf(stderr, "standin_reports: listening on %s\n", (*endpoint)->URL().c_str());

  int signal = 0;
  sigwait(&stops, &signal);
  return 0;
}
