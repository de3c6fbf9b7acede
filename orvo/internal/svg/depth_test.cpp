#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "orvo/internal/svg/svg_test_support.h"

namespace orvo::svg {
namespace {

// The deepest content a document can reach: two chains of nested groups,
// each as deep as the element tree allows, the first using the second from
// its innermost group, with clips and masks at every level. It must parse and
// draw within the 512 KiB stacks that secondary threads get by default on
// macOS.
std::string deepest() {
  std::string doc =
      "<svg viewBox='0 0 8 8'><clipPath id='c'><rect width='8' height='8'/></clipPath>"
      "<mask id='m'><rect width='8' height='8' fill='white'/></mask><defs><g id='deep'>";
  for (int i = 0; i < 250; ++i) doc += "<g opacity='0.99' mask='url(#m)'>";
  doc += "<rect width='8' height='8' fill='red'/>";
  for (int i = 0; i < 250; ++i) doc += "</g>";
  doc += "</g></defs>";
  for (int i = 0; i < 250; ++i) doc += "<g clip-path='url(#c)' opacity='0.99'>";
  doc += "<use href='#deep'/>";
  for (int i = 0; i < 250; ++i) doc += "</g>";
  return doc + "</svg>";
}

// Sanitizers enlarge every frame several times over; the claim is about
// ordinary builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStack = 4 * 512 * 1024;
#else
constexpr size_t kStack = 512 * 1024;
#endif

struct job {
  std::string text;
  bool parsed = false;
  uint32_t centre = 0;
};

void* run(void* arg) {
  job* j = static_cast<job*>(arg);
  base::Result<Doc> doc = Parse(j->text);
  j->parsed = doc.has_value();
  if (doc) j->centre = render(*doc, 8, 8).at(4, 4);
  return nullptr;
}

TEST(Depth, DeepestDocumentFitsA512KiBStack) {
  job j{deepest()};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &j), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(j.parsed);
  EXPECT_NE(j.centre, 0u);
}

}  // namespace
}  // namespace orvo::svg
