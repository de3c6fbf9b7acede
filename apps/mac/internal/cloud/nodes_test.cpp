/*
 * Checks node list parsing, region choice, node order and address masking against exact expected
 * text. The tables are each walked by one loop that prints the input of a failing row, so a new
 * case needs only a new row.
 */
#include "apps/mac/internal/cloud/nodes.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/cloud/distribution.h"
#include "apps/mac/internal/cloud/session.h"

namespace kuvo::cloud {
namespace {

TEST(Nodes, ParseNodesTable) {
  const struct {
    const char* text;
    const char* nodes;  // "id api;" per node, or the error
  } cases[] = {
      {"", ""},
      {" , ,", ""},
      {"cn=https://a.example, intl=https://b.example:8443/",
       "cn https://a.example;intl https://b.example:8443;"},
      {"local=http://127.0.0.1:9000,dev=http://localhost",
       "local http://127.0.0.1:9000;dev http://localhost;"},
      {"cn=https://a.example/api", "cloud: bad node address \"https://a.example/api\""},
      {"cn=https://user@a.example", "cloud: bad node address \"https://user@a.example\""},
      {"cn=https://a.example?x=1", "cloud: bad node address \"https://a.example?x=1\""},
      {"cn=http://a.example", "cloud: node cn must be https"},
      {"cn=https://a.example,cn=https://b.example", "cloud: bad node \"cn=https://b.example\""},
      {"https://a.example", "cloud: bad node \"https://a.example\""},
      {"=https://a.example", "cloud: bad node \"=https://a.example\""},
  };
  for (const auto& c : cases) {
    base::Result<std::vector<Node>> nodes = ParseNodes(c.text);
    std::string got;
    // A failure is compared by its full message, so the wording of the parser's errors is fixed by
    // this table too.
    if (!nodes) {
      got = nodes.error().Message();
    } else {
      for (const Node& node : *nodes) got += node.ID + " " + node.API + ";";
    }
    EXPECT_EQ(got, c.nodes) << c.text;
  }
  // The built-in list goes through the same parser, which ties its ids and their order to the
  // constants. The size is asserted first because the indexing below needs two entries.
  base::Result<std::vector<Node>> builtIn = ParseNodes(kBuiltInNodes);
  ASSERT_TRUE(builtIn);
  ASSERT_EQ(builtIn->size(), 2u);
  EXPECT_EQ((*builtIn)[0].ID, kChinaNode);
  EXPECT_EQ((*builtIn)[1].ID, kInternationalNode);
}

// "CN" and "Asia/Shanghai2" are near misses: one lacks the separator, the other shows that zones
// are not matched by prefix.
TEST(Nodes, RegionAndOrder) {
  const struct {
    const char* locale;
    const char* zone;
    const char* region;
  } cases[] = {
      {"zh_CN", "Europe/Berlin", "cn"},
      {" zh-CN ", "", "cn"},
      {"zh_CN@calendar=x", "", "cn"},
      {"en_US", "Asia/Shanghai", "cn"},
      {"en_US", "PRC", "cn"},
      {"zh_TW", "Asia/Taipei", "intl"},
      {"_CN", "", "cn"},
      {"CN", "", "intl"},
      {"en_US", "Asia/Shanghai2", "intl"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Region(c.locale, c.zone), c.region) << c.locale << " " << c.zone;

  // The wanted node sits in the middle, so the result shows both its move to the front and that
  // intl and eu keep their order.
  const std::vector<Node> nodes{{"intl", "https://i"}, {"cn", "https://c"}, {"eu", "https://e"}};
  std::string order;
  for (const Node& node : Order(nodes, "cn")) order += node.ID + " ";
  EXPECT_EQ(order, "cn intl eu ");
}

// 张 takes three bytes in UTF-8, so its row fails if Mask cuts after one byte.
TEST(Session, MaskTable) {
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {
      {"  bob@example.com ", "b***@example.com"},
      {"@example.com", "@example.com"},
      {"no address", "no address"},
      {"张三@example.cn", "张***@example.cn"},
      {"a@b", "a***@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Mask(c.address), c.shown) << c.address;
}

}  // namespace
}  // namespace kuvo::cloud
