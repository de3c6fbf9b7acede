/*
 * Uploads files, buffers and images to the engine as attachments, downloads them, and sends chat
 * messages that carry images. Files and buffers become a streamed body, with digest and size known
 * before the first request and a callback that opens a new source; images go out as a plain
 * in-memory body. Both routes accept only status 201 and compare the reply with what was sent.
 * Unfit arguments fail with ErrInvalidRequest before a request is made. SendImages builds on the
 * image upload, because a message can name its images only by the ids those uploads return.
 */
#include "apps/mac/internal/zibapi/endpoints/uploads.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "base/files.h"
#include "base/http_file_body.h"

namespace kuvo::zibapi {

namespace {

constexpr std::string_view kAttachmentsPath = "/api/attachments";

base::Error notReadable() { return base::WithDetail(ErrInvalidRequest(), "not a readable file"); }

// A rewindable source over bytes that every attempt shares.
class SharedBytesBody final : public base::HttpBodySource {
 public:
  explicit SharedBytesBody(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

  // Copies no more than is left, so a 10-byte body read through a 4-byte buffer gives 4, 4, 2 and
  // then 0. offset_ never passes the size, which keeps the unsigned subtraction from wrapping.
  base::Result<size_t> Read(std::span<char> buffer) override {
    const size_t count = std::min(buffer.size(), bytes_->size() - offset_);
    std::memcpy(buffer.data(), bytes_->data() + offset_, count);
    offset_ += count;
    return count;
  }
  std::optional<int64_t> Length() const override { return static_cast<int64_t>(bytes_->size()); }
  bool Rewind() override {
    offset_ = 0;
    return true;
  }

 private:
  // Shared ownership keeps the bytes alive while any source or the opener holds them. The offset
  // belongs to one source, so sources over the same bytes do not disturb each other.
  std::shared_ptr<const std::string> bytes_;
  size_t offset_ = 0;
};

// The reply of an upload, held to what was sent.
base::Result<Attachment> checkedAttachment(std::string_view reply, int64_t sentSize,
                                           std::string_view sentKind) {
  base::Result<Attachment> attachment = detail::decode<Attachment>(reply);
  if (!attachment) return attachment;
  if (!detail::validAttachmentID(attachment->ID) || attachment->Size != sentSize) {
    return base::Fail(ErrMalformedResponse());
  }
  // An empty sentKind skips the comparison; the streamed uploads pass it because they name no
  // kind.
  if (!sentKind.empty() && attachment->Mime != sentKind) return base::Fail(ErrMalformedResponse());
  return attachment;
}

base::Result<Attachment> upload(const Client& client, const base::Context& ctx,
                                std::string_view name, detail::StreamedBody body) {
  std::string path(kAttachmentsPath);
  if (!name.empty()) path += "?name=" + detail::queryEscape(name);
  // Taken before body is moved into the options, since the reply is checked against it afterwards.
  const int64_t size = body.size;
  detail::RequestOptions options;
  options.streamed = std::make_shared<const detail::StreamedBody>(std::move(body));
  options.acceptedStatuses = {201};
  // A 503 "busy" answer makes perform send the request again, and body.open supplies the content
  // from its first byte each time.
  options.busyRetry = true;
  base::Result<detail::Reply> reply = detail::perform(client, ctx, "POST", path, nullptr, options);
  if (!reply) return base::Fail(reply.error());
  return checkedAttachment(reply->body, size, /*sentKind=*/"");
}

}  // namespace

namespace detail {

bool validAttachmentID(std::string_view id) { return isLowerHex(id, kAttachmentIDLength); }

bool isImageKind(std::string_view kind) {
  return kind == "image/png" || kind == "image/gif" || kind == "image/jpeg" || kind == "image/webp";
}

base::Result<StreamedBody> hashedFileBody(std::string_view path, int64_t checkedSize) {
  base::Result<base::File> file = base::File::OpenRead(path);
  if (!file) return base::Fail(notReadable());
  std::unique_ptr<base::HttpBodySource> source = base::NewFileBody(std::move(*file), checkedSize);
  base::Result<std::pair<std::string, int64_t>> hashed = SourceSHA256(*source);
  // The number of bytes hashed must equal the size found earlier. If the file grew from 11 to 23
  // bytes in between, the digest and the size would not describe the same content.
  if (!hashed || hashed->second != checkedSize) return base::Fail(notReadable());
  StreamedBody body;
  body.digest = std::move(hashed->first);
  body.size = hashed->second;
  // The lambda owns a copy of the path, because the caller's view may end before the body is
  // opened.
  body.open = [path = std::string(path),
               size = body.size]() -> base::Result<std::unique_ptr<base::HttpBodySource>> {
    base::Result<base::File> reopened = base::File::OpenRead(path);
    if (!reopened) return base::Fail(reopened.error());
    return base::NewFileBody(std::move(*reopened), size);
  };
  return body;
}

}  // namespace detail

base::Result<Attachment> Client::UploadFile(const base::Context& ctx, std::string_view path,
                                            std::string_view name) const {
  base::Result<base::FileInfo> info = base::Stat(path);
  // A missing path, a folder and an empty file all end in the same error, before the file is
  // opened.
  if (!info || !info->IsRegular() || info->size < 1) return base::Fail(notReadable());
  base::Result<detail::StreamedBody> body = detail::hashedFileBody(path, info->size);
  if (!body) return base::Fail(body.error());
  return upload(*this, ctx, name, std::move(*body));
}

base::Result<Attachment> Client::UploadBytes(const base::Context& ctx, std::string_view name,
                                             std::string_view bytes) const {
  if (bytes.empty()) return base::Fail(ErrInvalidRequest());
  // The bytes are copied once here; every source opened below shares that copy.
  auto shared = std::make_shared<const std::string>(bytes);
  detail::StreamedBody body;
  body.digest = BodySHA256(bytes);
  body.size = static_cast<int64_t>(bytes.size());
  body.open = [shared]() -> base::Result<std::unique_ptr<base::HttpBodySource>> {
    return std::unique_ptr<base::HttpBodySource>(std::make_unique<SharedBytesBody>(shared));
  };
  return upload(*this, ctx, name, std::move(body));
}

base::Result<Attachment> Client::UploadAttachment(const base::Context& ctx, std::string_view kind,
                                                  std::string_view bytes) const {
  // The limit is inclusive: 8388608 bytes pass and 8388609 are refused.
  if (bytes.empty() || bytes.size() > detail::kMaxImageBytes || !detail::isImageKind(kind)) {
    return base::Fail(ErrInvalidRequest());
  }
  const std::string body(bytes);
  detail::RequestOptions options;
  options.contentType = std::string(kind);
  options.acceptedStatuses = {201};
  options.busyRetry = true;
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", kAttachmentsPath, &body, options);
  if (!reply) return base::Fail(reply.error());
  return checkedAttachment(reply->body, static_cast<int64_t>(bytes.size()), kind);
}

base::Result<std::string> Client::DownloadAttachment(const base::Context& ctx,
                                                     std::string_view id) const {
  // The id becomes part of the request path, so it is held to lower-case hex; "../../api/me" fails
  // here.
  if (!detail::validAttachmentID(id)) return base::Fail(ErrInvalidRequest());
  detail::RequestOptions options;
  options.accept = "image/*";
  base::Result<detail::Reply> reply = detail::perform(
      *this, ctx, "GET", std::string(kAttachmentsPath) + "/" + std::string(id), nullptr, options);
  if (!reply) return base::Fail(reply.error());
  return std::move(reply->body);
}

base::Result<std::string> Client::SendImages(const base::Context& ctx, std::string_view clientID,
                                             std::string_view text,
                                             std::span<const std::string> images) const {
  auto unfit = [](const std::string& image) {
    return image.empty() || image.size() > detail::kMaxImageBytes;
  };
  // Every image is checked before the first upload, so a bad last image does not leave earlier
  // ones uploaded for nothing.
  if (!detail::validClientID(clientID) || images.empty() || images.size() > detail::kMaxImages ||
      std::ranges::any_of(images, unfit)) {
    return base::Fail(ErrInvalidRequest());
  }
  // The engine may have dropped the uploads before the message named them
  // (409 "attachment"); they are sent once more, never more.
  for (int pass = 0;; ++pass) {
    // Starts empty on each pass, so the second message names only the new ids.
    std::vector<std::string> ids;
    for (const std::string& image : images) {
      base::Result<Attachment> sent = UploadAttachment(ctx, "image/jpeg", image);
      // One failed upload ends the call, and no message is sent without its full set of images.
      if (!sent) return base::Fail(sent.error());
      ids.push_back(std::move(sent->ID));
    }
    base::Result<std::string> request = SendMessage(ctx, clientID, text, ids);
    // Stays null when the failure is not an engine Error, so such failures are returned without
    // another pass.
    const Error* engine = request ? nullptr : base::As<Error>(request.error());
    const bool uploadsGone =
        engine != nullptr && engine->Status == 409 && engine->Code == "attachment";
    // For two images lost both times this means four uploads and two messages, and the second
    // refusal is returned.
    if (pass > 0 || !uploadsGone) return request;
  }
}

}  // namespace kuvo::zibapi
