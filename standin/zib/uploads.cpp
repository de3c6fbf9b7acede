// Attachments: files and images uploaded before the message that names them,
// and their download. The world keeps each attachment's record under
// "attachments" (so the message routes can tell a known id from a stale one);
// the bytes stay beside it, in memory, for as long as the engine runs.

#include <map>
#include <memory>
#include <mutex>

#include "base/random.h"
#include "standin/zib/serve.h"
#include "standin/zib/signature_check.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

constexpr size_t kMaxImageBytes = 8 << 20;
constexpr size_t kIDHexDigits = 32;

struct Blob {
  std::string mime;
  std::string bytes;
};

struct AttachmentBytes {
  std::mutex mu;  // guards byID
  std::map<std::string, Blob> byID;
};

bool isImageKind(std::string_view kind) {
  return kind == "image/png" || kind == "image/gif" || kind == "image/jpeg" || kind == "image/webp";
}

// The kind of a streamed upload, from its first bytes as the engine sniffs it.
std::string sniffedKind(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return "application/octet-stream";
}

Answer upload(EngineState& data, AttachmentBytes& store, const Call& call) {
  const std::string type = call.header("Content-Type");
  const bool streamed = type == "application/octet-stream";
  if (!streamed && !isImageKind(type)) return Refusal(415, "unsupported-type");
  if (call.body.empty()) return BadRequest();
  if (!streamed && call.body.size() > kMaxImageBytes) return Refusal(413, "too-large");

  base::Result<std::string> random = base::RandomBytes(kIDHexDigits / 2);
  if (!random) return Refusal(500, "internal");
  const std::string id = Sha256Hex(*random).substr(0, kIDHexDigits);
  const std::string mime = streamed ? sniffedKind(call.body) : type;
  base::Json record = base::Json::object();
  record["id"] = id;
  record["mime"] = mime;
  record["size"] = static_cast<int64_t>(call.body.size());
  if (std::optional<std::string> name = QueryValue(call, "name"); name && !name->empty()) {
    record["name"] = *name;
  }
  record["kind"] = mime.starts_with("image/") ? "image" : "file";
  {
    std::lock_guard lock(store.mu);
    store.byID[id] = Blob{mime, call.body};
  }
  data.Edit([&](StateEdit& edit) { edit.Member("attachments").push_back(record); });
  return JSONAnswer(record, 201);
}

Answer download(AttachmentBytes& store, const Call& call) {
  std::lock_guard lock(store.mu);
  auto found = store.byID.find(call.params.at(0));
  if (found == store.byID.end()) return Refusal(404, "not-found");
  return Answer{.body = found->second.bytes, .contentType = found->second.mime};
}

}  // namespace

void ServeUploads(Engine& engine) {
  auto store = std::make_shared<AttachmentBytes>();
  EngineState& data = engine.Data();
  engine.Route("POST", "/api/attachments",
               [&data, store](const Call& call) { return upload(data, *store, call); });
  engine.Route("GET", "/api/attachments/{}",
               [store](const Call& call) { return download(*store, call); });
}

}  // namespace standin::zib
