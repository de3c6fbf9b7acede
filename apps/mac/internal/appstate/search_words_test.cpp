#include "apps/mac/internal/appstate/search_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuvo::appstate {
namespace {

// Words of several scripts, prefixes of each other, cases and broken bytes.
const std::vector<std::string> kTexts = {
    "Fix the login page",
    "fix",
    "login-page deploy",
    "修复登录页面 登录",
    "ログイン 直す",
    "ΟΔΥΣΣΕΥΣ σοφός",
    "Straße STRASSE",
    "café naïve",
    "",
    "   ",
    "x\xc3 \xff\xfe",
    "e e e",
    "the theme there",
};
const std::vector<std::vector<std::string>> kTermLists = {
    {"e"},
    {"fix"},
    {"log", "fix"},
    {"登录"},
    {"页面", "修复"},
    {"ログ"},
    {"ς"},
    {"ss"},
    {"caf"},
    {"nothing"},
    {"fix", "nothing"},
    {},
    {"e", "e"},
    {"the", "e", "h"},
    {"\xc3"},
    {"x", "e", "fix"},
    {"x"},
    {"-"},
    {"s"},
};

// Find's documents, highest first: what Newest reads one by one.
std::vector<uint32_t> newestOf(const WordIndex& index, const std::vector<std::string>& terms,
                               size_t most = SIZE_MAX) {
  WordIndex::Newest newest(index, terms);
  std::vector<uint32_t> docs;
  for (uint32_t doc = 0; docs.size() < most && newest.Next(&doc);) docs.push_back(doc);
  return docs;
}

// Newest, Count and AddAll against Find and Add, over documents added in
// and out of order, grown, removed and numbered far apart.
TEST(WordIndex, NewestCountAndAddAllAgreeWithFindAndAdd) {
  std::mt19937 random(11);
  WordIndex one;   // documents added one by one
  WordIndex page;  // the same, the front ones added as pages
  std::vector<std::pair<uint32_t, std::string>> held;
  auto text = [&] {
    return kTexts[random() % kTexts.size()] + " " + kTexts[random() % kTexts.size()];
  };
  for (uint32_t doc = 1000; doc < 1200; ++doc) held.emplace_back(doc, text());
  for (const auto& [doc, t] : held) {
    one.Add(doc, t);
    page.Add(doc, t);
  }
  // Pages in front, one in the middle of the numbers held, and one far
  // above them; one among a page in front (the runs of a list become one),
  // and one in front of that.
  for (uint32_t first : {900u, 1100000u, 901u, 100u, 40u, uint32_t{1} << 31}) {
    std::vector<std::pair<uint32_t, std::string>> fresh;
    for (uint32_t doc = first; doc < first + 60; doc += first == 1100000u || first == 40u ? 1 : 2) {
      fresh.emplace_back(doc, text());
    }
    std::vector<std::pair<uint32_t, std::string_view>> views(fresh.begin(), fresh.end());
    page.AddAll(views);
    for (const auto& [doc, t] : fresh) one.Add(doc, t);
    held.insert(held.end(), fresh.begin(), fresh.end());
  }
  // Words cut between two chunks of a streamed text, and a text that
  // grows in pieces after a page put in front.
  for (uint32_t doc : {5000u, 5001u, 20u}) {
    for (WordIndex* index : {&one, &page}) {
      index->Add(doc, "naïve caf");
      index->Grow(doc, "naïve café-x", 9);
      index->Grow(doc, "naïve café-x fix-", 12);
    }
  }
  for (int i = 0; i < 40; ++i) {
    const auto& [doc, t] = held[random() % held.size()];
    one.Grow(doc, t + " deploy étude", t.size());
    page.Grow(doc, t + " deploy étude", t.size());
  }
  // Removed one by one, and together: some twice, some never held, from
  // the low runs the pages made and from the high ones.
  std::vector<uint32_t> gone = {999999u, 7u};
  for (int i = 0; i < 30; ++i) {
    const uint32_t doc = held[random() % held.size()].first;
    one.Remove(doc);
    gone.push_back(doc);
  }
  gone.push_back(gone[5]);
  page.RemoveAll(gone);
  ASSERT_EQ(one.Size(), page.Size());

  for (const std::vector<std::string>& terms : kTermLists) {
    const std::vector<uint32_t> all = one.Find(terms);
    ASSERT_EQ(page.Find(terms), all) << "added as pages";
    const std::vector<uint32_t> descending(all.rbegin(), all.rend());
    for (const WordIndex* index : {&one, &page}) {
      EXPECT_EQ(newestOf(*index, terms), descending);
      for (size_t most : {0u, 1u, 7u, 60u}) {
        const std::vector<uint32_t> newest = newestOf(*index, terms, most);
        EXPECT_EQ(newest, std::vector<uint32_t>(
                              descending.begin(),
                              descending.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(most, descending.size()))));
      }
      EXPECT_EQ(index->Count(terms), all.size());
      // Left out: every third document found, and some never held.
      std::vector<uint32_t> without = {1u, 999999u};
      for (size_t i = 0; i < all.size(); i += 3) without.push_back(all[i]);
      std::sort(without.begin(), without.end());
      EXPECT_EQ(index->Count(terms, without), all.size() - (all.size() + 2) / 3);
    }
  }
}

// A word of a megabyte (a pasted blob, a key held down) is found as any
// other word is, added whole or streamed in chunks that end inside it.
// Sorting its suffixes compared each over its whole length, which kept the
// index busy for minutes.
TEST(WordIndex, AWordOfAMegabyteIsFoundAsAnyOther) {
  const std::string run(1 << 20, 'a');
  WordIndex index;
  index.Add(1, "x " + run + "b");
  index.Add(2, "aab tail");
  std::string streamed = "y ";
  index.Add(3, streamed);
  while (streamed.size() < run.size()) {
    const size_t kept = streamed.size();
    streamed += run.substr(0, 16 << 10);
    index.Grow(3, streamed, kept);
  }
  const std::string long300(300, 'a');
  struct tc {
    std::vector<std::string> terms;
    std::vector<uint32_t> docs;
  } cases[] = {
      {{"aab"}, {1, 2}}, {{"aab", "x"}, {1}},  {{long300}, {1, 3}},        {{long300 + "b"}, {1}},
      {{"ba"}, {}},      {{"tail", "a"}, {2}}, {{"y", long300, "a"}, {3}}, {{run}, {1, 3}},
  };
  for (const tc& c : cases) {
    const std::string name = c.terms[0].substr(0, 8);
    EXPECT_EQ(index.Find(c.terms), c.docs) << name;
    EXPECT_EQ(index.Count(c.terms), c.docs.size()) << name;
    EXPECT_EQ(newestOf(index, c.terms), std::vector<uint32_t>(c.docs.rbegin(), c.docs.rend()))
        << name;
  }
  index.Remove(3);
  EXPECT_EQ(index.Find({long300}), std::vector<uint32_t>{1});
}

// The newest few of a term every document holds through many words cost
// the few: the entries read and the documents examined follow those taken,
// whatever the number of documents.
TEST(WordIndex, TheNewestOfABroadTermCostTheFewTaken) {
  for (uint32_t documents : {2000u, 50000u}) {
    WordIndex index;
    for (uint32_t doc = 0; doc < documents; ++doc) {
      index.Add(doc, "the message " + std::to_string(doc) +
                         " checked here: green tests, notes are in place, e" +
                         std::to_string(doc % 7));
    }
    WordIndex::Newest newest(index, {"e"});
    std::vector<uint32_t> taken;
    for (uint32_t doc = 0; taken.size() < 60 && newest.Next(&doc);) taken.push_back(doc);
    ASSERT_EQ(taken.size(), 60u);
    EXPECT_EQ(taken.front(), documents - 1);
    EXPECT_EQ(newest.Visited(), 60u) << documents;
    // A document is read once from each list of a word of it that holds
    // the term (ten here), and no other document is read.
    EXPECT_EQ(newest.Read(), 60u * 10) << documents;
    EXPECT_EQ(newest.Postings(), size_t{documents} * 10) << "what Find would read";
    EXPECT_EQ(index.Count({"e"}), documents);
  }
}

// Pages of older documents put in front of many cost what they hold: the
// entries the lists write or move are the same whatever the number of
// documents behind them, and a few times the page's own.
TEST(WordIndex, APageInFrontCostsThePageNotTheIndex) {
  constexpr uint32_t kFirst = 1000000;
  constexpr uint32_t kPages = 20;
  constexpr uint32_t kPage = 50;
  std::vector<size_t> moved;
  for (uint32_t documents : {1000u, 50000u}) {
    WordIndex index;
    for (uint32_t doc = kFirst; doc < kFirst + documents; ++doc) {
      index.Add(doc, "the message " + std::to_string(doc) + " checked: green tests, e");
    }
    const size_t before = index.Moved();
    for (uint32_t page = 1; page <= kPages; ++page) {
      std::vector<std::string> texts;
      std::vector<std::pair<uint32_t, std::string_view>> docs;
      texts.reserve(kPage);
      for (uint32_t doc = kFirst - page * kPage; doc < kFirst - (page - 1) * kPage; ++doc) {
        texts.push_back("the older message " + std::to_string(doc) + " checked");
        docs.emplace_back(doc, texts.back());
      }
      index.AddAll(docs);
    }
    moved.push_back(index.Moved() - before);
    ASSERT_EQ(index.Count({"the"}), documents + kPages * kPage);
    const std::vector<uint32_t> oldest = index.Find({"older"});
    ASSERT_EQ(oldest.size(), kPages * kPage);
    EXPECT_EQ(oldest.front(), kFirst - kPages * kPage);
  }
  EXPECT_EQ(moved[0], moved[1]);
  // Five words a document, each written once and moved at most twice more.
  EXPECT_LE(moved[1], size_t{3} * 5 * kPages * kPage);
}

// A long timeline let go together costs its entries: the entries its words'
// lists move grow with the entries, not with their square, also where
// documents added after it stand above it in the lists. Removed one by
// one, each would move the rest of the timeline.
TEST(WordIndex, ALongRunLetGoCostsItsEntries) {
  std::vector<size_t> moved;
  constexpr uint32_t kAbove = 100;
  for (uint32_t entries : {1000u, 10000u}) {
    WordIndex index;
    uint32_t doc = 0;
    for (; doc < 500; ++doc) index.Add(doc, "the task " + std::to_string(doc));
    std::vector<uint32_t> run;
    for (uint32_t i = 0; i < entries; ++i, ++doc) {
      index.Add(doc, "the entry checked the tests " + std::to_string(i % 50));
      run.push_back(doc);
    }
    for (uint32_t i = 0; i < kAbove; ++i, ++doc) index.Add(doc, "the later task");
    const size_t before = index.Moved();
    index.RemoveAll(run);
    moved.push_back(index.Moved() - before);
    EXPECT_EQ(index.Size(), 500 + kAbove);
    EXPECT_EQ(index.Count({"the"}), 500 + kAbove);
    EXPECT_TRUE(index.Find({"entry"}).empty());
    EXPECT_EQ(index.Find({"later"}).size(), kAbove);
  }
  // Only the documents above the run move, once in each list they share.
  EXPECT_EQ(moved[0], moved[1]);
  EXPECT_LE(moved[1], size_t{2} * kAbove);
}

// A term of one ASCII byte, the first key of a query, is counted as the
// documents come and go: the count reads no list, however many documents
// hold it.
TEST(WordIndex, AOneLetterTermIsCountedWithoutReadingTheLists) {
  for (uint32_t documents : {2000u, 50000u}) {
    WordIndex index;
    for (uint32_t doc = 0; doc < documents; ++doc) {
      index.Add(doc, "the message " + std::to_string(doc) + " checked: green tests, notes");
    }
    index.Grow(7, "the message 7 checked: green tests, notes z", 34);
    index.Remove(8);
    size_t read = 0;
    EXPECT_EQ(index.Count({"e"}, {}, &read), documents - 1);
    EXPECT_EQ(index.Count({"z"}, std::vector<uint32_t>{3, 7}, &read), 0u);
    EXPECT_EQ(read, 0u) << documents;
    EXPECT_EQ(index.Count({"e"}, {}, &read), index.Find({"e"}).size());
    EXPECT_EQ(index.Count({"message"}, {}, &read), documents - 1);
    EXPECT_EQ(read, 0u) << "one word holds it: its list's size";
    EXPECT_EQ(index.Count({"es"}, {}, &read), documents - 1);
    EXPECT_EQ(read, size_t{documents - 1} * 3) << "messages, tests, notes";
  }
}

// A reader bounded by StopAfter stops once its reading would pass it, and
// says so.
TEST(WordIndex, NewestStopsWhereItIsTold) {
  WordIndex index;
  // Each term in half the documents, both only in the first ten.
  for (uint32_t doc = 0; doc < 1000; ++doc) {
    index.Add(doc, doc < 10 ? "alpha beta" : doc < 500 ? "beta" : "alpha");
  }
  WordIndex::Newest newest(index, {"alpha", "beta"});
  newest.StopAfter(100);
  uint32_t doc = 0;
  EXPECT_FALSE(newest.Next(&doc));
  EXPECT_TRUE(newest.Stopped());
  EXPECT_LE(newest.Read(), 100u);

  WordIndex::Newest whole(index, {"alpha", "beta"});
  std::vector<uint32_t> taken;
  while (whole.Next(&doc)) taken.push_back(doc);
  EXPECT_FALSE(whole.Stopped());
  EXPECT_EQ(taken.size(), 10u);
}

}  // namespace
}  // namespace kuvo::appstate
