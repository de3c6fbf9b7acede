#pragma once

// The local cache of task outputs: an output that is not present at its path
// on this Mac (made on another Mac, or moved since) is copied from the engine
// into "<cache>/Kuvo/outputs/<16 hex digits of SHA-256 of its ref>/<name>",
// a zipped folder unpacked there, and the copy reused while its size and
// modification time still match. The Outputs page acts on the path it gives.
//
//   base::Result<std::string> path = fetchOutputCopy(ctx, output, root, fetch, unzip);
//
// Thread contract: the fetch blocks on the engine and the unpacker; call it
// from a background task, one fetch per output at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::mac {

// Streams the output of a reference into a writer (the state model's FetchOutput).
using outputFetch = std::function<base::Result<void>(const base::Context& ctx, std::string_view ref,
                                                     const zibapi::ChunkWriter& write)>;
// Unpacks the zip archive into the folder; the error says why it could not.
using outputUnzip = std::function<base::Result<void>(
    const base::Context& ctx, const std::string& zip, const std::string& into)>;

// The Outputs page's state: the task it is narrowed to, the callbacks that
// replace the built-in preview, open, reveal, presence test and fetch when
// set, the cache folder when not empty, and the name being fetched.
struct outputsView {
  int64_t task = 0;  // 0: every task's outputs
  std::function<base::Error(const std::string& path)> look;
  std::function<base::Error(const std::string& path)> open;
  std::function<void(const std::string& path)> reveal;
  std::function<bool(const zibapi::Output& output)> here;
  outputFetch fetch;
  std::string cache;
  std::string fetching;  // empty: no fetch runs

  // Quick Look on the path, not waited for; the error of starting it.
  base::Error quickLook(const std::string& path) const;
  // The path in its default application.
  base::Error openPath(const std::string& path) const;
  // The path revealed in the Finder.
  void showInFinder(const std::string& path) const;
  bool isHere(const zibapi::Output& output) const;
  [[nodiscard]] base::Result<std::string> cacheRoot() const;
};

// The detail line of a row: how long ago, what it is, and its task.
std::string outputLine(const zibapi::Output& output, base::TimePoint now);
// Unpacks the zip into the folder with "/usr/bin/ditto -x -k", bound to ctx.
[[nodiscard]] base::Result<void> dittoUnzip(const base::Context& ctx, const std::string& zip,
                                            const std::string& into);

// The user's cache folder joined with "Kuvo" and "outputs".
[[nodiscard]] base::Result<std::string> outputCacheRoot();
// The base name of the output's name; "output" for an empty one, ".", ".."
// or "/".
std::string outputCopyName(const zibapi::Output& output);
// The output's folder in the cache: root and 16 lower-case hex digits.
std::string outputCacheFolder(std::string_view root, std::string_view ref);
// Whether the output lies at its path on this Mac: a folder for a folder
// output, else a regular file of the known size.
bool outputHere(const zibapi::Output& output);
// A present copy of the output in the cache under root, fetched unless the
// copy there still matches; its path.
[[nodiscard]] base::Result<std::string> fetchOutputCopy(const base::Context& ctx,
                                                        const zibapi::Output& output,
                                                        const std::string& root,
                                                        const outputFetch& fetch,
                                                        const outputUnzip& unzip);

}  // namespace kuvo::mac
