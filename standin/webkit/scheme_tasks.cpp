// WKURLSchemeTask: what the program answers is recorded; the document task of
// a load also moves the view's navigation on (response policy, commit, title
// from the body's <title>, finish or failure).

#include <algorithm>
#include <cctype>

#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/webkit/objects.h"
#include "standin/webkit/web_view_loads.h"

namespace standin::webkit {
namespace {

// Records what the program answers to a URL scheme task and checks the order of its calls. The
// functions write to the task's record, which tests read through SchemeTask, and pass through
// checkOpen first, so a task takes no more calls once it is finished, failed or stopped. When the
// task is a view's document load and the view still exists, a response, finish or failure is then
// handed to the matching Document function.
void checkOpen(SchemeTaskObject& t, std::string_view what) {
  if (t.record.finished || t.record.failed || t.record.stopped) {
    base::Fatal("standin: " + std::string(what) + " on a URL scheme task that has ended");
  }
}

void didReceiveResponse(SchemeTaskObject& t, Id response) {
  checkOpen(t, "didReceiveResponse:");
  t.record.responses++;
  darwin::Object& r = darwin::ObjectAt(response);
  t.record.status = r.Get<std::int64_t>("statusCode");
  if (Id headers = r.Get<darwin::Word>("allHeaderFields")) {
    for (const auto& [k, v] : darwin::ObjectAs<darwin::DictionaryObject>(headers).Entries()) {
      t.record.headers[darwin::TextOf(k)] = darwin::TextOf(v);
    }
  }
  if (t.navigation && t.web != 0) DocumentResponded(t.web, t.AsId(), response);
}

// Appends, so a body may come in pieces: "<tit" and then "le>" are joined here, and the title is
// looked for only once the task finishes.
void didReceiveData(SchemeTaskObject& t, Id data) {
  checkOpen(t, "didReceiveData:");
  if (t.record.responses == 0) base::Fatal("standin: data on a URL scheme task before a response");
  const auto& bytes = darwin::ObjectAs<darwin::DataObject>(data).Bytes();
  t.record.body.insert(t.record.body.end(), bytes.begin(), bytes.end());
  t.record.dataCalls++;
}

void didFinish(SchemeTaskObject& t) {
  checkOpen(t, "didFinish");
  if (t.record.responses == 0) base::Fatal("standin: a URL scheme task finished without response");
  // Set before the view is told, so a second answer made from inside a delegate call already
  // counts as coming after the end.
  t.record.finished = true;
  if (t.navigation && t.web != 0) DocumentFinished(t.web, t.AsId());
}

// Needs no earlier response, unlike didFinish. The record is filled in first because runLoad reads
// it when the handler fails within its start call.
void didFail(SchemeTaskObject& t, Id error) {
  checkOpen(t, "didFailWithError:");
  t.record.failed = true;
  darwin::Object& e = darwin::ObjectAt(error);
  t.record.failureDomain = darwin::TextOf(e.Get<darwin::Word>("domain"));
  t.record.failureCode = e.Get<std::int64_t>("code");
  t.record.failure = darwin::TextOf(darwin::Send<Id>(error, "localizedDescription"));
  if (t.navigation && t.web != 0) DocumentFailed(t.web, t.AsId(), error);
}

}  // namespace

SchemeTaskObject::~SchemeTaskObject() = default;

// The reference is into the task object, so it is good only while something retains the task.
const SchemeTaskRecord& SchemeTask(Id task) {
  return darwin::ObjectAs<SchemeTaskObject>(task).record;
}

void DefineSchemeTasks(darwin::Runtime& rt) {
  darwin::ClassBuilder<SchemeTaskObject>(rt, "WKURLSchemeTask", "NSObject")
      .Property<darwin::Word>({.name = "request", .hold = darwin::Hold::Retain, .readOnly = true})
      .Method<&didReceiveResponse>("didReceiveResponse:")
      .Method<&didReceiveData>("didReceiveData:")
      .Method<&didFinish>("didFinish")
      .Method<&didFail>("didFailWithError:");
}

}  // namespace standin::webkit
