/*
 * Feeds literal byte strings to DetectContentType and compares the returned MIME type, first over
 * a table of signatures and text rules, then at the edge of the 512-byte window.
 */
#include "orvo/internal/httpserve/sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::httpserve {
namespace {

TEST(Sniff, TypesOfLeadingBytes) {
  using namespace std::string_literals;
  // Rows holding zero bytes need the s suffix: a plain literal converts as a C string and would
  // end at its first \0. The mp4 literal is split after \x18 because the f of ftyp would otherwise
  // be read as another hex digit.
  const std::pair<std::string, const char*> cases[] = {
      {"", "text/plain; charset=utf-8"},
      {"plain words\n", "text/plain; charset=utf-8"},
      {" \t\n<!DOCTYPE html><p>x", "text/html; charset=utf-8"},
      {"<HtMl>", "text/html; charset=utf-8"},
      {"<p>x</p>", "text/html; charset=utf-8"},
      {"<!-- c -->", "text/html; charset=utf-8"},
      // A tag name must end at a space or ">".
      {"<pre>x", "text/plain; charset=utf-8"},
      {"<html", "text/plain; charset=utf-8"},
      {"<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"%PDF-1.7", "application/pdf"},
      {"\x89PNG\r\n\x1a\n\0\0"s, "image/png"},
      {"GIF89a", "image/gif"},
      {"\xff\xd8\xff\xe0"s, "image/jpeg"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"wOF2", "font/woff2"},
      {"\x1f\x8b\x08\0"s, "application/x-gzip"},
      {"\0asm\x01\0\0\0"s, "application/wasm"},
      {"\xef\xbb\xbfhello"s, "text/plain; charset=utf-8"},
      {"\0\0\0\x18"
       "ftypmp42\0\0\0\0mp42isom"s,
       "video/mp4"},
      {"ab\x01", "application/octet-stream"},
  };
  for (const auto& [data, want] : cases) EXPECT_EQ(DetectContentType(data), want) << data;
}

TEST(Sniff, ReadsOnlyTheFirst512Bytes) {
  // With 512 letters the appended \x01 sits at index 512, just outside the window; substr(1)
  // leaves 511, so it lands at index 511, the last byte read.
  std::string text(kSniffLength, 'a');
  EXPECT_EQ(DetectContentType(text + '\x01'), "text/plain; charset=utf-8");
  EXPECT_EQ(DetectContentType(text.substr(1) + '\x01'), "application/octet-stream");
}

}  // namespace
}  // namespace orvo::httpserve
