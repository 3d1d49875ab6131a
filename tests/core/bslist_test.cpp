#include "core/bslist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/status.h"

namespace {

struct Item {
  BsNode link;
  int key;
  int id;
};

Item *I(void *record) { return static_cast<Item *>(record); }

// Keys from the head on; fails the test when the backward links do not mirror the forward ones.
std::vector<int> keysOf(BsList list) {
  std::vector<int> keys;
  if (!list) return keys;
  void *at = list;
  do {
    void *next = I(at)->link.next;
    EXPECT_EQ(I(next)->link.prev, at) << "broken back link after key " << I(at)->key;
    keys.push_back(I(at)->key);
    at = next;
    if (keys.size() > 1000) break;
  } while (at != list);
  return keys;
}

// Records with the given keys (ids 0, 1, ...), linked into a list in that order.
struct Fixture {
  std::vector<Item> items;
  BsList list = nullptr;
  explicit Fixture(std::vector<int> keys) : items(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      items[i] = Item{{nullptr, nullptr}, keys[i], static_cast<int>(i)};
      bslistAppend(&items[i], &list);
    }
  }
  Item *at(size_t i) { return &items[i]; }
};

Item *newItem(int key) {
  auto *item = static_cast<Item *>(std::calloc(1, sizeof(Item)));
  item->key = key;
  return item;
}

TEST(BsList, OneRecordIsSelfLinkedOnAndOffTheList) {
  Item item{{nullptr, nullptr}, 7, 0};
  BsList list = nullptr;
  ASSERT_EQ(bslistAppend(&item, &list), ST_OK);
  EXPECT_EQ(list, &item);
  EXPECT_EQ(item.link.next, &item);
  EXPECT_EQ(item.link.prev, &item);

  ASSERT_EQ(bslistUnlink(&item, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(item.link.next, &item);
  EXPECT_EQ(item.link.prev, &item);
}

TEST(BsList, InsertionsPlaceTheNode) {
  using Insert = int (*)(void *, BsList *);
  struct Case {
    const char *name;
    Insert insert;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"insert head", bslistInsertHead, {9, 1, 2, 3}},
      {"append", bslistAppend, {1, 2, 3, 9}},
      {"insert after head", bslistInsertAfterHead, {1, 9, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f({1, 2, 3});
    Item extra{{nullptr, nullptr}, 9, 9};
    ASSERT_EQ(c.insert(&extra, &f.list), ST_OK);
    EXPECT_EQ(keysOf(f.list), c.expected);

    ASSERT_EQ(c.insert(nullptr, &f.list), ST_OK);
    EXPECT_EQ(keysOf(f.list), c.expected);
    Item stray{{nullptr, nullptr}, 8, 8};
    EXPECT_EQ(c.insert(&stray, nullptr), ST_NULL_REF);

    Item only{{nullptr, nullptr}, 4, 0};
    BsList empty = nullptr;
    ASSERT_EQ(c.insert(&only, &empty), ST_OK);
    EXPECT_EQ(empty, &only);
    EXPECT_EQ(keysOf(empty), std::vector<int>{4});
  }
}

TEST(BsList, WholeListsJoin) {
  using Join = int (*)(void *, BsList *);
  struct Case {
    const char *name;
    Join join;
    std::vector<int> first, second, expected;
  };
  const Case cases[] = {
      {"splice after head", bslistSpliceAfterHead, {1, 2, 3}, {4, 5}, {1, 4, 5, 2, 3}},
      {"splice after single head", bslistSpliceAfterHead, {1}, {4, 5}, {1, 4, 5}},
      {"splice into empty", bslistSpliceAfterHead, {}, {4, 5}, {4, 5}},
      {"append list", bslistAppendList, {1, 2, 3}, {4, 5}, {1, 2, 3, 4, 5}},
      {"append single", bslistAppendList, {1}, {4}, {1, 4}},
      {"append to empty", bslistAppendList, {}, {4, 5}, {4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture first(c.first), second(c.second);
    ASSERT_EQ(c.join(second.list, &first.list), ST_OK);
    EXPECT_EQ(keysOf(first.list), c.expected);
    ASSERT_EQ(c.join(nullptr, &first.list), ST_OK);
    EXPECT_EQ(keysOf(first.list), c.expected);
  }
  Item item{{nullptr, nullptr}, 1, 0};
  item.link.next = item.link.prev = &item;
  EXPECT_EQ(bslistAppendList(&item, nullptr), ST_NULL_REF);
  EXPECT_EQ(bslistSpliceAfterHead(&item, nullptr), ST_NULL_REF);
}

TEST(BsList, SplitAtCutsBeforeTheNode) {
  struct Case {
    size_t at;
    std::vector<int> kept, cut;
  };
  const Case cases[] = {
      {0, {}, {1, 2, 3, 4}},
      {2, {1, 2}, {3, 4}},
      {3, {1, 2, 3}, {4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    Fixture f({1, 2, 3, 4});
    ASSERT_EQ(bslistSplitAt(f.at(c.at), &f.list), ST_OK);
    EXPECT_EQ(keysOf(f.list), c.kept);
    EXPECT_EQ(keysOf(f.at(c.at)), c.cut);
  }
  Fixture f({1, 2});
  EXPECT_EQ(bslistSplitAt(nullptr, &f.list), ST_OK);
  EXPECT_EQ(keysOf(f.list), (std::vector<int>{1, 2}));
}

TEST(BsList, UnlinkAndPopHead) {
  Fixture f({1, 2, 3});
  ASSERT_EQ(bslistUnlink(f.at(0), &f.list), ST_OK);
  EXPECT_EQ(f.list, f.at(1));
  EXPECT_EQ(keysOf(f.list), (std::vector<int>{2, 3}));
  EXPECT_EQ(f.at(0)->link.next, f.at(0));

  ASSERT_EQ(bslistUnlink(f.at(2), &f.list), ST_OK);
  EXPECT_EQ(keysOf(f.list), std::vector<int>{2});
  EXPECT_EQ(bslistUnlink(nullptr, &f.list), ST_OK);

  void *popped = nullptr;
  ASSERT_EQ(bslistPopHead(&f.list, &popped), ST_OK);
  EXPECT_EQ(popped, f.at(1));
  EXPECT_EQ(f.list, nullptr);
  EXPECT_EQ(f.at(1)->link.prev, f.at(1));

  popped = f.at(0);
  EXPECT_EQ(bslistPopHead(&f.list, &popped), ST_NULL_REF);
  EXPECT_EQ(popped, f.at(0));
  EXPECT_EQ(bslistPopHead(nullptr, &popped), ST_NULL_REF);
  EXPECT_EQ(bslistUnlink(f.at(0), &f.list), ST_NULL_REF);
  EXPECT_EQ(bslistUnlink(f.at(0), nullptr), ST_NULL_REF);
}

TEST(BsList, FreeAllReleasesEveryRecord) {
  BsList list = nullptr;
  for (int k = 0; k < 4; ++k) bslistAppend(newItem(k), &list);
  EXPECT_EQ(bslistFreeAll(&list), ST_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(bslistFreeAll(&list), ST_OK);
  EXPECT_EQ(bslistFreeAll(nullptr), ST_OK);
}

int destroyed = 0;

TEST(BsList, RemoveIfKeepsTheRestInOrder) {
  BsList list = nullptr;
  for (int k = 1; k <= 6; ++k) bslistAppend(newItem(k), &list);
  destroyed = 0;
  auto isEven = [](void *record) { return I(record)->key % 2 == 0 ? 1 : 0; };
  auto destroy = [](void **record) {
    ++destroyed;
    std::free(*record);
    *record = nullptr;
  };
  ASSERT_EQ(bslistRemoveIf(isEven, destroy, &list), ST_OK);
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(keysOf(list), (std::vector<int>{1, 3, 5}));

  // No test and no destroy: every record goes to the heap's free.
  ASSERT_EQ(bslistRemoveIf(nullptr, nullptr, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(bslistRemoveIf(nullptr, nullptr, &list), ST_OK);
}

TEST(BsList, ReverseMakesTheTailTheHead) {
  Fixture f({1, 2, 3, 4});
  ASSERT_EQ(bslistReverse(&f.list), ST_OK);
  EXPECT_EQ(f.list, f.at(3));
  EXPECT_EQ(keysOf(f.list), (std::vector<int>{4, 3, 2, 1}));

  Fixture one({5});
  ASSERT_EQ(bslistReverse(&one.list), ST_OK);
  EXPECT_EQ(keysOf(one.list), std::vector<int>{5});
  BsList empty = nullptr;
  EXPECT_EQ(bslistReverse(&empty), ST_OK);
  EXPECT_EQ(bslistReverse(nullptr), ST_OK);
}

TEST(BsList, HeadPrevCountAndNth) {
  Fixture f({10, 20, 30});
  bslistSetHead(f.at(1), &f.list);
  EXPECT_EQ(keysOf(f.list), (std::vector<int>{20, 30, 10}));

  void *prev = nullptr;
  bslistPrev(f.list, &prev);
  EXPECT_EQ(prev, f.at(0));
  bslistPrev(nullptr, &prev);
  EXPECT_EQ(prev, nullptr);

  EXPECT_EQ(bslistCount(f.list), 3);
  EXPECT_EQ(bslistCount(nullptr), 0);

  struct Case {
    int n;
    Item *expected;
  };
  const Case cases[] = {{0, f.at(1)}, {2, f.at(0)}, {3, nullptr}, {-1, nullptr}, {100, nullptr}};
  for (const Case &c : cases) {
    void *node = f.at(2);
    bslistGetNth(f.list, c.n, &node);
    EXPECT_EQ(node, c.expected) << "n = " << c.n;
  }
  void *node = f.at(2);
  bslistGetNth(nullptr, 0, &node);
  EXPECT_EQ(node, nullptr);
}

int compareKeys(void *a, void *b) { return I(a)->key - I(b)->key; }

TEST(BsList, SortOrdersByKey) {
  const std::vector<std::vector<int>> cases = {
      {3, 1, 2}, {}, {5}, {1, 2, 3, 4}, {4, 3, 2, 1}, {2, 2, 1, 1, 3}, {9, -4, 0, 7, -4, 12, 3},
  };
  for (const auto &keys : cases) {
    Fixture f(keys);
    ASSERT_EQ(bslistSort(compareKeys, &f.list), ST_OK);
    std::vector<int> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keysOf(f.list), expected);
  }
  EXPECT_EQ(bslistSort(compareKeys, nullptr), ST_NULL_REF);
}

TEST(BsList, SortScansOnFromTheRecordTakenLast) {
  // (b1, a, b2) with a < b1 = b2: the second scan starts at b2, so b2 comes before b1.
  Fixture f({2, 1, 2});
  ASSERT_EQ(bslistSort(compareKeys, &f.list), ST_OK);
  std::vector<int> ids;
  void *at = f.list;
  do {
    ids.push_back(I(at)->id);
    at = I(at)->link.next;
  } while (at != f.list);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 0}));
}

}  // namespace
