#include "base/http_file_body.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"

namespace base {
namespace {

std::string drain(HttpBodySource& source, size_t piece) {
  std::string out;
  std::string buffer(piece, '\0');
  while (true) {
    Result<size_t> got = source.Read(std::span<char>(buffer.data(), buffer.size()));
    EXPECT_TRUE(got);
    if (!got || *got == 0) return out;
    out.append(buffer.data(), *got);
  }
}

TEST(FileBody, ReadsTheFileAndStartsOverWhenRewound) {
  Result<std::string> dir = MkdirTemp("", "file-body-*");
  ASSERT_TRUE(dir);
  const std::string path = *dir + "/data.bin";
  std::string content;
  for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 31));
  ASSERT_TRUE(WriteFile(path, content, 0600));

  Result<File> file = File::OpenRead(path);
  ASSERT_TRUE(file);
  std::unique_ptr<HttpBodySource> body = NewFileBody(std::move(*file), 70000);
  EXPECT_EQ(body->Length(), 70000);
  EXPECT_EQ(drain(*body, 4096), content);
  ASSERT_TRUE(body->Rewind());
  EXPECT_EQ(drain(*body, 65536), content);
  ASSERT_TRUE(RemoveAll(*dir));
}

}  // namespace
}  // namespace base
