/*
 * Exercises the toolpath list: creating, copying, clearing and recycling its records, inserting
 * and removing them, the finders, the code tables, arc geometry, and the passes that run over a
 * whole list. The records form a ring whose head the list holds, so the tail is the head's prev,
 * and many checks are about walks that must stop at the head and not come round again. Nodes taken
 * out go to the list's spare chain and are handed out again, which is why spare counts and pointer
 * identity are compared. Tests that need the shared tolerances set them with bsInitTolerances(1)
 * and set them back with 0.
 */
#include "machining/cls.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/status.h"
#include "machining/ClsArc.h"
#include "machining/Machine.h"
#include "machining/mop.h"
#include "support/alloc_limit.h"
#include "support/cls_build.h"

namespace {

constexpr double kPi = 3.141592653589793;

using testsupport::clsRecords;

// Gives the record types from the head on, so one comparison covers both the order and the count
// of a list.
std::vector<int> typesOf(const ClsList *list) {
  std::vector<int> types;
  for (ClsRecord *r : clsRecords(list)) types.push_back(r->type);
  return types;
}

int spareCount(const ClsList *list) { return bslistCount(list->spare); }

// Accepts the two point kinds, whose payloads are different structs. The last cast is unchecked,
// so the caller must know that the record is a point.
Point3 pos(const ClsRecord *r) {
  if (r->type == CLS_GOTO_AXIS) {
    const auto *p = static_cast<const ClsGotoAxis *>(r->payload);
    return {p->x, p->y, p->z};
  }
  const auto *p = static_cast<const ClsGoto *>(r->payload);
  return {p->x, p->y, p->z};
}

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Gives a test a fresh list and frees it again, checking that clsFree nulls the pointer. A record
// that a test allocates or duplicates without linking it in has to go back through
// clsRecycleRecord, because it is not among the list's records.
struct ListFixture : ::testing::Test {
  ClsList *list = nullptr;
  void SetUp() override { ASSERT_EQ(clsCreate(&list), ST_OK); }
  void TearDown() override {
    clsFree(&list);
    EXPECT_EQ(list, nullptr);
  }
  // Appends even when the point repeats the one before it; dropping duplicates belongs to the
  // insert functions.
  void point(double x, double y, double z = 0.0) {
    const Point3 p{x, y, z};
    ASSERT_EQ(clsAddPoint(&p, list), ST_OK);
  }
  // Appends two records, the motion record for the feed kind and then the point. The record
  // indexes in the link and Z-level tests count on that.
  void move(int feedKind, double x, double y, double z) {
    const Point3 p{x, y, z};
    ASSERT_EQ(clsAddMove(feedKind, &p, list), ST_OK);
  }
  // The tail is the head's prev. The list must not be empty, since the head is dereferenced.
  ClsRecord *last() { return static_cast<ClsRecord *>(list->records)->prev; }
};

// A list holding one record of every kind, in code order.
void fillEveryKind(ClsList *list) {
  const Point3 p{1, 2, 3}, axis{0, 0, 1}, centre{4, 5, 6};
  ASSERT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  ASSERT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  ASSERT_EQ(clsAddPoint(&p, list), ST_OK);
  ASSERT_EQ(clsAddArc(&centre, &axis, 2.5, list), ST_OK);
  ASSERT_EQ(clsAddPointWithAxis(&p, &axis, list), ST_OK);
  ASSERT_EQ(clsAddHelix(1.5, 2.5, list), ST_OK);
  ASSERT_EQ(clsAddSpiral(3.5, 4.5, list), ST_OK);
  RotateTableParams table{};
  table.direction = 1;
  table.angle = 90.0;
  ASSERT_EQ(clsAddRotaryTable(1, &centre, &table, list), ST_OK);
  ASSERT_EQ(clsAddCycle(100, 2, 13, 5.0, 20.0, 0.5, 1.0, 0.25, 0.1, 45.0, list), ST_OK);
  ASSERT_EQ(clsAddDwell(2.0, list), ST_OK);
  ClsRecord *r = nullptr;
  // These kinds are built by hand: clsAllocRecord hands out a record that is not yet in the list,
  // so it is filled first and then appended.
  for (int type : {CLS_RAPID, CLS_FEDRAT, CLS_FEED_KIND, CLS_TURN_CYCLE, CLS_TURN_THREAD}) {
    ASSERT_EQ(clsAllocRecord(type, list, &r), ST_OK);
    if (type == CLS_FEDRAT) {
      static_cast<ClsFedrat *>(r->payload)->feed = 12.5;
      std::strcpy(static_cast<ClsFedrat *>(r->payload)->unitWord, "IPM");
    }
    if (type == CLS_FEED_KIND) {
      std::strcpy(static_cast<ClsFeedKindMark *>(r->payload)->word, "COLOR");
      static_cast<ClsFeedKindMark *>(r->payload)->code = 7;
    }
    // A value deep in the array, so that a copy covering just the front of this payload is
    // noticed.
    if (type == CLS_TURN_THREAD) static_cast<ClsTurnThread *>(r->payload)->more[13] = 9.0;
    bslistAppend(r, &list->records);
  }
}

// ---- Lifecycle and copies

TEST_F(ListFixture, EveryKindIsAppendedCopiedClearedAndFreed) {
  const int stamp = list->stamp;
  fillEveryKind(list);
  // Same order as in fillEveryKind. The payload checks further down use positions in it, such as 7
  // for the rotary table and 14 for the thread.
  const std::vector<int> kinds{CLS_POST_WORD, CLS_MOTION, CLS_GOTO,     CLS_CIRCLE,    CLS_GOTO_AXIS,
                               CLS_HELIX,     CLS_SPIRAL, CLS_ROTABL,   CLS_CYCLE,     CLS_DWELL,
                               CLS_RAPID,     CLS_FEDRAT, CLS_FEED_KIND, CLS_TURN_CYCLE, CLS_TURN_THREAD};
  ASSERT_EQ(typesOf(list), kinds);
  std::strcpy(list->name, "Rough");
  std::strcpy(list->toolName, "EM10");
  list->toolRadius = 5.0;
  list->toolPitch = 1.25;
  list->origin[2] = 7.0;
  list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
  list->flags = 3;

  // Into a null pointer: the whole header, a new stamp, independent records.
  ClsList *copy = nullptr;
  ASSERT_EQ(clsCopy(list, &copy), ST_OK);
  EXPECT_GT(copy->stamp, stamp);
  EXPECT_EQ(copy->flags, 3);
  EXPECT_STREQ(copy->name, "Rough");
  EXPECT_STREQ(copy->toolName, "EM10");
  EXPECT_EQ(copy->toolPitch, 1.25);
  EXPECT_EQ(copy->origin[2], 7.0);
  ASSERT_EQ(typesOf(copy), kinds);
  const auto a = clsRecords(list), b = clsRecords(copy);
  // One counter for both vectors relies on the equal type lists asserted just before. A motion
  // record keeps its code in the record itself, so there the value is compared, and a rapid is
  // passed over. For the other kinds a shared payload would let a change to one list show up in
  // the other.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->type == CLS_MOTION) {
      EXPECT_EQ(b[i]->motion, MOTION_CUT);
    } else if (a[i]->type != CLS_RAPID) {
      EXPECT_NE(a[i]->payload, b[i]->payload);
    }
  }
  EXPECT_EQ(static_cast<ClsRotabl *>(b[7]->payload)->angle, 90.0);
  EXPECT_EQ(static_cast<ClsRotabl *>(b[7]->payload)->absolute, 1);
  EXPECT_EQ(static_cast<ClsRotabl *>(b[7]->payload)->clockwise, 1);
  EXPECT_EQ(static_cast<ClsCycle *>(b[8]->payload)->orient, 45.0);
  EXPECT_EQ(static_cast<ClsCycle *>(b[8]->payload)->tapVariant, 13);
  EXPECT_STREQ(static_cast<ClsFedrat *>(b[11]->payload)->unitWord, "IPM");
  EXPECT_EQ(static_cast<ClsTurnThread *>(b[14]->payload)->more[13], 9.0);
  EXPECT_EQ(static_cast<ClsGotoAxis *>(b[4]->payload)->k, 1.0);

  // Into an existing list: the source's stamp and flags, the destination's records replaced.
  ClsList *other = nullptr;
  ASSERT_EQ(clsCreate(&other), ST_OK);
  ASSERT_EQ(clsAddDwell(1.0, other), ST_OK);
  // A stamp unlike the source's, so the check after the copy proves that it was overwritten.
  other->stamp = 999;
  ASSERT_EQ(clsCopy(list, &other), ST_OK);
  EXPECT_EQ(other->stamp, list->stamp);
  EXPECT_EQ(other->flags, 3);
  EXPECT_EQ(typesOf(other), kinds);

  // Clearing keeps the header and moves every node to spare.
  ASSERT_EQ(clsClear(copy), ST_OK);
  EXPECT_EQ(copy->records, nullptr);
  // The 15 records become 15 spare nodes, ready for later allocations.
  EXPECT_EQ(spareCount(copy), int(kinds.size()));
  EXPECT_STREQ(copy->name, "Rough");
  EXPECT_EQ(clsClear(nullptr), ST_OK);
  clsFree(&copy);
  clsFree(&other);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(ListFixture, EmptyListCopiesItsHeaderAndFindsNothing) {
  std::strcpy(list->name, "Empty");
  ClsList *copy = nullptr;
  ASSERT_EQ(clsCopy(list, &copy), ST_OK);
  EXPECT_EQ(copy->records, nullptr);
  EXPECT_STREQ(copy->name, "Empty");
  clsFree(&copy);

  EXPECT_EQ(clsFindFirstPoint(list), nullptr);
  EXPECT_EQ(clsFindLastPoint(list), nullptr);
  EXPECT_EQ(clsFindLastFeedOrRapid(list), nullptr);
  EXPECT_EQ(clsFindMotionStart(list), nullptr);
  EXPECT_EQ(clsFindBeforeMotionStart(list), nullptr);
  EXPECT_EQ(clsFindPostWord(list, nullptr, "MODE"), nullptr);
  // A feed kind has no null to return, so -1 means none was found; 0 is a kind of its own in the
  // tables.
  EXPECT_EQ(clsFeedKindAtEnd(list), -1);
  EXPECT_EQ(clsFindFirstPoint(nullptr), nullptr);
  EXPECT_EQ(clsClear(list), ST_OK);
}

TEST_F(ListFixture, CreateOnAnExistingListClearsItWithANewStamp) {
  point(1, 1);
  const int stamp = list->stamp;
  // A second pointer to the same list. Given a non-null pointer, clsCreate must keep that object
  // and empty it, so that others who hold its address still point at a live list.
  ClsList *same = list;
  ASSERT_EQ(clsCreate(&same), ST_OK);
  EXPECT_EQ(same, list);
  EXPECT_EQ(list->records, nullptr);
  EXPECT_EQ(spareCount(list), 1);
  EXPECT_GT(list->stamp, stamp);
}

TEST_F(ListFixture, RecycledNodesComeBackZeroed) {
  ASSERT_EQ(clsAddPostWord("COOLNT", "FLOOD", list), ST_OK);
  ClsRecord *used = clsRecords(list)[0];
  // The node goes to spare with text and a mark on it, so the checks after the reallocation fail
  // if reuse skips the reset.
  used->mark = 4;
  ASSERT_EQ(clsClear(list), ST_OK);
  ClsRecord *r = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_POST_WORD, list, &r), ST_OK);
  EXPECT_EQ(r, used);   // the spare node is reused
  EXPECT_EQ(r->mark, 0);
  // A record outside a list is a ring of one: it links to itself and not to null.
  EXPECT_EQ(r->next, r);
  const auto *word = static_cast<const ClsPostWord *>(r->payload);
  EXPECT_EQ(word->major[0], '\0');
  EXPECT_EQ(word->minor[0], '\0');
  // Recycling takes the address of the pointer and nulls it, so repeating the call cannot put one
  // node into spare twice.
  ASSERT_EQ(clsRecycleRecord(list, &r), ST_OK);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(clsRecycleRecord(list, &r), ST_OK);   // null record accepted
  EXPECT_EQ(spareCount(list), 1);
  EXPECT_EQ(clsAllocRecord(99, list, &r), ST_BAD_ARGS);
}

TEST_F(ListFixture, CopyRecordFollowsTheSourceType) {
  ClsRecord *a = nullptr, *b = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_GOTO, list, &a), ST_OK);
  // The target starts as another kind, so the copy has to change both its type and its payload
  // layout. Going by the target's type would treat a point as a post word.
  ASSERT_EQ(clsAllocRecord(CLS_POST_WORD, list, &b), ST_OK);
  static_cast<ClsGoto *>(a->payload)->y = 4.0;
  a->mark = 16;
  ASSERT_EQ(clsCopyRecord(a, b), ST_OK);
  EXPECT_EQ(b->type, CLS_GOTO);
  EXPECT_EQ(b->mark, 16);
  EXPECT_EQ(static_cast<ClsGoto *>(b->payload)->y, 4.0);
  ClsRecord *m = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_MOTION, list, &m), ST_OK);
  m->motion = MOTION_ZLEVEL;
  ASSERT_EQ(clsCopyRecord(m, b), ST_OK);
  EXPECT_EQ(b->type, CLS_MOTION);
  EXPECT_EQ(b->motion, MOTION_ZLEVEL);
  for (ClsRecord **r : {&a, &b, &m}) clsRecycleRecord(list, r);
}

// ---- Insert

TEST_F(ListFixture, InsertsStayInOrderAndDropDuplicatePoints) {
  point(0, 0);
  ASSERT_EQ(clsAddPostWord("PPRINT", "x", list), ST_OK);
  ClsRecord *cur = last();
  ASSERT_EQ(clsInsertMotion(MOTION_CUT, list, &cur), ST_OK);
  // Searching back past post words and motion records finds (0, 0, 0).
  const Point3 nearly{1e-15, 0, 0}, apart{1e-13, 0, 0};
  // The two offsets lie on either side of the duplicate tolerance: 1e-15 counts as the same place,
  // 1e-13 does not. A dropped point still returns ST_OK, and the cursor staying where it was is
  // what tells it from an insertion.
  ClsRecord *before = cur;
  ASSERT_EQ(clsInsertPoint(&nearly, list, &cur), ST_OK);
  EXPECT_EQ(cur, before);
  const Point3 axis{0, 0, 1};
  // The earlier point has no tool axis, yet this one is dropped as well: the position alone
  // decides.
  ASSERT_EQ(clsInsertPointWithAxis(&nearly, &axis, list, &cur), ST_OK);
  EXPECT_EQ(cur, before);
  ASSERT_EQ(clsInsertPoint(&apart, list, &cur), ST_OK);
  EXPECT_NE(cur, before);
  // A move whose point is a duplicate still inserts its motion record.
  ASSERT_EQ(clsInsertMove(FEED_ENGAGE, &apart, list, &cur), ST_OK);
  ASSERT_EQ(clsInsertPostWord("COOLNT", "ON", list, &cur), ST_OK);
  const Point3 p2{5, 0, 0};
  ASSERT_EQ(clsInsertMoveWithAxis(FEED_RETRACT, &p2, &axis, list, &cur), ST_OK);
  ASSERT_EQ(clsInsertMotionForFeedKind(FEED_TRANSFER, list, &cur), ST_OK);
  // The cursor moves on to the record just inserted, which is what keeps successive inserts in
  // order.
  EXPECT_EQ(cur, last());
  EXPECT_EQ(typesOf(list), (std::vector<int>{CLS_GOTO, CLS_POST_WORD, CLS_MOTION, CLS_GOTO, CLS_MOTION, CLS_POST_WORD,
                                             CLS_MOTION, CLS_GOTO_AXIS, CLS_MOTION}));
  const auto rs = clsRecords(list);
  EXPECT_EQ(rs[4]->motion, MOTION_ENGAGE);
  EXPECT_EQ(rs[6]->motion, MOTION_RETRACT);
  EXPECT_EQ(rs[8]->motion, MOTION_TRANSFER);
  EXPECT_EQ(pos(rs[7]).x, 5.0);

  // The cursor is needed at both levels, the pointer and the record it leads to, since without a
  // record there is no place to insert after.
  ClsRecord *none = nullptr;
  EXPECT_EQ(clsInsertPoint(&p2, list, &none), ST_NULL_REF);
  EXPECT_EQ(clsInsertPoint(&p2, list, nullptr), ST_NULL_REF);
  EXPECT_EQ(clsInsertMotion(MOTION_CUT, list, &none), ST_NULL_REF);
  EXPECT_EQ(clsInsertPostWord("A", "B", list, &none), ST_NULL_REF);
  EXPECT_EQ(clsSetPostWord(nullptr, "A", "B"), ST_NULL_REF);
}

TEST_F(ListFixture, InsertAfterTheHeadKeepsTheHead) {
  ASSERT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  ClsRecord *head = last();
  ClsRecord *cur = head;
  const Point3 p{1, 2, 3};
  ASSERT_EQ(clsInsertMove(FEED_TRANSFER, &p, list, &cur), ST_OK);
  // In a ring of one, the places before and after the record are the same. What tells them apart
  // is which record the list calls its head, so the head pointer is checked besides the order.
  EXPECT_EQ(list->records, head);
  EXPECT_EQ(typesOf(list), (std::vector<int>{CLS_POST_WORD, CLS_MOTION, CLS_GOTO}));
}

TEST_F(ListFixture, PostWordTextsAreCutToTheirFields) {
  const std::string major(40, 'M'), minor(2000, 'm');
  ASSERT_EQ(clsAddPostWord(major.c_str(), minor.c_str(), list), ST_OK);
  const auto *word = static_cast<const ClsPostWord *>(clsRecords(list)[0]->payload);
  // With the terminator, 31 and 1023 characters fill fields of 32 and 1024 bytes.
  EXPECT_EQ(std::strlen(word->major), 31u);
  EXPECT_EQ(std::strlen(word->minor), 1023u);
}

// Post words hold only their texts: copying one into a record of any type, growing its text in
// place and fitting a whole-field payload all stay inside the blocks (the sanitizer build checks).
TEST_F(ListFixture, SizedPostWordsCopyGrowAndFit) {
  ASSERT_EQ(clsAddPostWord("COOLNT", "ON", list), ST_OK);
  ClsRecord *word = clsRecords(list)[0];
  ClsRecord *copy = nullptr;
  ASSERT_EQ(clsDupRecord(word, list, &copy), ST_OK);
  const std::string longer(1500, 'x');
  // The copy was made for the two characters of ON, so 1500 characters need a larger block. The
  // text is then cut to 1023, as it is when a post word is added.
  ASSERT_EQ(clsSetPostWordRecord(copy, "PPRINT", longer.c_str()), ST_OK);
  EXPECT_EQ(std::string(static_cast<const ClsPostWord *>(copy->payload)->minor), longer.substr(0, 1023));
  ASSERT_EQ(clsCopyRecord(word, copy), ST_OK);   // over a longer post word
  EXPECT_STREQ(static_cast<const ClsPostWord *>(copy->payload)->minor, "ON");
  ClsRecord *full = nullptr;   // a whole field filled to its last byte, then fitted
  ASSERT_EQ(clsAllocRecord(CLS_POST_WORD, list, &full), ST_OK);
  // Leaves no terminator in the field, so fitting has to stop looking for the end at the field's
  // last byte and put the terminator there itself.
  std::memset(static_cast<ClsPostWord *>(full->payload)->minor, 'y', sizeof(ClsPostWord::minor));
  ASSERT_EQ(clsFitPostWord(full), ST_OK);
  EXPECT_EQ(std::strlen(static_cast<const ClsPostWord *>(full->payload)->minor), 1023u);
  ASSERT_EQ(clsCopyRecord(full, copy), ST_OK);
  EXPECT_EQ(std::strlen(static_cast<const ClsPostWord *>(copy->payload)->minor), 1023u);
  // Null texts are accepted and leave an empty string, not a null or stale one.
  EXPECT_EQ(clsSetPostWordRecord(full, nullptr, nullptr), ST_OK);
  EXPECT_STREQ(static_cast<const ClsPostWord *>(full->payload)->minor, "");
  clsRecycleRecord(list, &copy);
  clsRecycleRecord(list, &full);
}

// ---- Remove range

TEST_F(ListFixture, RemoveRangeUnlinksAndRecycles) {
  for (int i = 0; i < 6; ++i) point(i, 0);
  auto rs = clsRecords(list);
  ClsRecord *before = nullptr;
  ASSERT_EQ(clsRemoveRange(rs[2], rs[2], list, &before), ST_OK);
  EXPECT_EQ(before, rs[1]);
  EXPECT_EQ(clsRecords(list).size(), 5u);
  // The record before the range is rs[1] again, because rs[2] is already gone. Spare then holds 1
  // + 2 = 3 nodes.
  ASSERT_EQ(clsRemoveRange(rs[3], rs[4], list, &before), ST_OK);
  EXPECT_EQ(before, rs[1]);
  EXPECT_EQ(spareCount(list), 3);
  // From the head: nothing precedes it, the head moves on.
  ASSERT_EQ(clsRemoveRange(rs[0], rs[1], list, &before), ST_OK);
  EXPECT_EQ(before, nullptr);
  EXPECT_EQ(list->records, rs[5]);
  EXPECT_EQ(clsRecords(list).size(), 1u);
}

TEST_F(ListFixture, RemoveRangeWithLastBeforeFirstRemovesNothing) {
  for (int i = 0; i < 5; ++i) point(i, 0);
  const auto rs = clsRecords(list);
  // Preset to a real record, to show that a refused call still sets it to null.
  ClsRecord *before = rs[0];
  EXPECT_EQ(clsRemoveRange(rs[3], rs[1], list, &before), ST_BAD_ARGS);
  EXPECT_EQ(before, nullptr);
  EXPECT_EQ(clsRecords(list), rs);
  EXPECT_EQ(list->records, rs[0]);
  EXPECT_EQ(spareCount(list), 0);
  // Tail to head is the tightest case: the ring's own link leads from rs[4] straight to rs[0], so
  // a walk that did not stop at the head would accept this range.
  EXPECT_EQ(clsRemoveRange(rs[4], rs[0], list, &before), ST_BAD_ARGS);
  EXPECT_EQ(clsRecords(list), rs);
}

// ---- Finders

TEST_F(ListFixture, FindersWalkWithoutWrapping) {
  ASSERT_EQ(clsAddPostWord("MODE", "MILL", list), ST_OK);
  ASSERT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  ASSERT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  point(1, 0);
  ClsRecord *rapid = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_RAPID, list, &rapid), ST_OK);
  bslistAppend(rapid, &list->records);
  const Point3 axis{0, 0, 1};
  const Point3 p{2, 0, 0};
  ASSERT_EQ(clsAddPointWithAxis(&p, &axis, list), ST_OK);
  ASSERT_EQ(clsAddPostWord("MODE", "TURN", list), ST_OK);
  // The indexes used from here on: 0 MODE/MILL, 1 MOTION/START, 2 motion, 3 point, 4 rapid, 5
  // point with axis, 6 MODE/TURN.
  const auto rs = clsRecords(list);

  EXPECT_EQ(clsFindMotionStart(list), rs[1]);
  EXPECT_EQ(clsFindBeforeMotionStart(list), rs[0]);
  // A null start means from the head. Starting at rs[1], the search gives rs[6], because it does
  // not come round to rs[0]; the word has to match in case as well.
  EXPECT_EQ(clsFindPostWord(list, nullptr, "MODE"), rs[0]);
  EXPECT_EQ(clsFindPostWord(list, rs[1], "MODE"), rs[6]);
  EXPECT_EQ(clsFindPostWord(list, rs[1], "mode"), nullptr);
  EXPECT_EQ(clsFindFirstPoint(list), rs[3]);
  EXPECT_EQ(clsFindLastPoint(list), rs[5]);
  EXPECT_EQ(clsFindLastFeedOrRapid(list), rs[4]);
  EXPECT_EQ(clsFindPrevPoint(list, rs[4]), rs[3]);
  // The backward search includes the record it starts from, so a point is its own answer. From
  // rs[2] it has to stop at the head, since going round would give rs[5].
  EXPECT_EQ(clsFindPrevPoint(list, rs[5]), rs[5]);
  EXPECT_EQ(clsFindPrevPoint(list, rs[2]), nullptr);
  EXPECT_EQ(clsFindPrevPoint(list, rs[0]), nullptr);   // the head, not a point
  // A rapid stands for the transfer kind, and a feed record, added further down, for cutting. The
  // motion record rs[2] is not consulted, which is why there is no feed kind before rs[3].
  EXPECT_EQ(clsFeedKindBefore(list, rs[6]), FEED_TRANSFER);
  EXPECT_EQ(clsFeedKindBefore(list, rs[3]), -1);
  EXPECT_EQ(clsFeedKindAtEnd(list), FEED_TRANSFER);
  EXPECT_EQ(clsFeedKindBefore(list, nullptr), -1);

  ClsRecord *feed = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_FEDRAT, list, &feed), ST_OK);
  bslistAppend(feed, &list->records);
  EXPECT_EQ(clsFeedKindAtEnd(list), FEED_CUT);
  EXPECT_EQ(clsFindLastFeedOrRapid(list), feed);

  // MOTION/START at the head has nothing before it.
  ClsList *other = nullptr;
  ASSERT_EQ(clsCreate(&other), ST_OK);
  ASSERT_EQ(clsAddPostWord("MOTION", "START", other), ST_OK);
  EXPECT_NE(clsFindMotionStart(other), nullptr);
  EXPECT_EQ(clsFindBeforeMotionStart(other), nullptr);
  clsFree(&other);
}

// ---- Vocabulary

TEST(ClsVocabulary, FeedKindsMotionTypesAndNames) {
  // Called twice because a repeat has to leave the names as they are.
  clsInitMotionNames();
  clsInitMotionNames();
  const int colours[] = {3, 3, 5, 7, 5, 4, 7, 2, 6, 8, 3};
  for (int kind = 0; kind <= 10; ++kind) EXPECT_EQ(clsGetMotionColor(kind), colours[kind]) << kind;
  char text[32];
  clsGetMotionName(0, text);
  EXPECT_STREQ(text, "");
  clsGetMotionName(3, text);
  EXPECT_STREQ(text, "FIN_RETRACT");
  clsGetMotionName(9, text);
  EXPECT_STREQ(text, "DEPART");

  // Feed kind and name are looked up separately: 111 has a kind but no name, 201 a name but no
  // kind. For a code it does not know, the name lookup returns 0 and still fills the text with
  // UNKNOWN.
  struct {
    int motion, feedKind;
    const char *name;
  } const motions[] = {{96, 8, "PLUNGE"},         {97, 7, "APPROACH"},          {98, 4, "ENGAGE"},
                       {99, 9, "DEPART"},         {100, 5, "TRANSFER"},         {101, 1, "CUT"},
                       {102, 1, "CUT_TRANSITION"}, {103, -1, "UNKNOWN"},         {104, 7, "APPROACH"},
                       {105, 7, "APPROACH"},      {106, 4, "VERTICAL_ENGAGE"},  {110, 4, "HEXTENSION_ENGAGE"},
                       {111, 4, "UNKNOWN"},       {114, 4, "RADIAL_ENGAGE"},    {115, 6, "RETRACT"},
                       {116, 6, "UNKNOWN"},       {117, 6, "HRADIAL_RETRACT"},  {118, 9, "DEPARTURE"},
                       {119, 9, "DEPARTURE"},     {201, -1, "ZLEVEL"},          {300, 7, "TURN_APPROACH"},
                       {301, 4, "TURN_ENGAGE"},   {302, 6, "TURN_RETRACT"},     {303, 9, "TURN_DEPART"},
                       {0, -1, "UNKNOWN"}};
  for (const auto &m : motions) {
    EXPECT_EQ(clsMotionTypeToFeedKind(m.motion), m.feedKind) << m.motion;
    EXPECT_EQ(clsGetMotionTypeName(m.motion, text), std::strcmp(m.name, "UNKNOWN") ? 1 : 0) << m.motion;
    EXPECT_STREQ(text, m.name);
  }
  // Indexed by feed kind, and not the inverse of the table above, since several kinds share a
  // motion: kind 2 gives 98, but 98 gives kind 4.
  const int toMotion[] = {101, 101, 98, 115, 98, 100, 115, 97, 96, 99, 101};
  for (int kind = 0; kind <= 10; ++kind) EXPECT_EQ(clsFeedKindToMotionType(kind), toMotion[kind]) << kind;

  // Codes 113 to 117 come out two higher, while 112 stays as it is. Codes such as 118 and 305 end
  // at 101 with a return value of 1, so that value does not tell a fallback from a match.
  const int pointCodes[][2] = {{96, 101}, {101, 101}, {102, 102}, {112, 112}, {113, 115}, {114, 116}, {115, 117},
                               {116, 118}, {117, 119}, {118, 101}, {300, 300}, {301, 301}, {302, 302}, {303, 303},
                               {306, 302}, {305, 101}};
  for (const auto &c : pointCodes) {
    int type = 0;
    EXPECT_EQ(clsMotionTypeFromPointCode(c[0], &type), 1);
    EXPECT_EQ(type, c[1]) << c[0];
  }
  // Codes 0 and 9, on either side of the range 2 to 8, fall back to kind 1.
  const int colourCodes[][2] = {{2, 7}, {3, 1}, {4, 5}, {5, 4}, {6, 8}, {7, 6}, {8, 9}, {9, 1}, {0, 1}};
  for (const auto &c : colourCodes) EXPECT_EQ(clsColorCodeToFeedKind(c[0]), c[1]) << c[0];
}

// ---- Arcs through points

TEST_F(ListFixture, ArcsThroughThreePoints) {
  // A half circle of radius 10 about (0,0,5) in the plane z = 5. The middle point decides which
  // half is meant, and the order of the points sets the sense of the axis.
  const Point3 s{10, 0, 5}, m{0, 10, 5}, e{-10, 0, 5};
  Point3 centre{}, axis{};
  double radius = 0.0;
  ASSERT_EQ(clsArcFromThreePoints(&s, &m, &e, &centre, &axis, &radius), ST_OK);
  EXPECT_NEAR(distance(centre, Point3{0, 0, 5}), 0.0, 1e-12);
  EXPECT_NEAR(axis.z, 1.0, 1e-12);
  EXPECT_NEAR(radius, 10.0, 1e-12);
  // Clockwise order flips the axis.
  ASSERT_EQ(clsArcFromThreePoints(&e, &m, &s, &centre, &axis, &radius), ST_OK);
  EXPECT_NEAR(axis.z, -1.0, 1e-12);

  ASSERT_EQ(clsAddArcThroughPoints(&s, &m, &e, list), ST_OK);
  ASSERT_EQ(clsAddArcAndEndPoint(&s, &m, &e, list), ST_OK);
  EXPECT_EQ(typesOf(list), (std::vector<int>{CLS_CIRCLE, CLS_CIRCLE, CLS_GOTO, CLS_CIRCLE}));
  EXPECT_NEAR(distance(pos(clsRecords(list)[2]), Point3{-10, 0, 5}), 0.0, 1e-12);

  // Three points on one line have no circle through them. Both calls must refuse without adding
  // anything, hence the unchanged count of four.
  const Point3 a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2};
  EXPECT_EQ(clsAddArcThroughPoints(&a, &b, &c, list), ST_COLLINEAR);
  EXPECT_EQ(clsAddArcAndEndPoint(&a, &b, &c, list), ST_COLLINEAR);
  EXPECT_EQ(clsRecords(list).size(), 4u);
}

// ---- Arc geometry

ClsCircle circleOf(Point3 c, Point3 axis, double r) {
  ClsCircle arc{};
  arc.centre[0] = c.x, arc.centre[1] = c.y, arc.centre[2] = c.z;
  arc.axis[0] = axis.x, arc.axis[1] = axis.y, arc.axis[2] = axis.z;
  arc.radius = r;
  return arc;
}

// Provides a reusable point array and sets the tolerances for the length of a test. They are
// shared by the whole program, so TearDown sets them back before another test runs.
struct ArcPoints : ::testing::Test {
  ElemArray *points = nullptr;
  void SetUp() override {
    bsInitTolerances(1);
    ASSERT_EQ(arrayCreateElem(sizeof(Point3), 4, 4, &points), ST_OK);
  }
  void TearDown() override {
    arrayFree(points);
    bsInitTolerances(0);
  }
  // Leads straight into the array's storage, without a bounds check. Call it afresh after a call
  // that may have grown the array, instead of keeping the pointer.
  const Point3 *at(int i) const { return static_cast<const Point3 *>(points->data) + i; }
  // Largest sagitta of the chords against the circle about the origin of that radius.
  double worstSagitta(double radius) const {
    // A chord is furthest from its arc at its midpoint, so the radius minus the midpoint's
    // distance from the origin is the error. z is left out, so the points have to lie in the XY
    // plane.
    double worst = 0.0;
    for (int i = 0; i + 1 < points->count; ++i) {
      const Point3 mid{(at(i)->x + at(i + 1)->x) / 2, (at(i)->y + at(i + 1)->y) / 2, 0};
      worst = std::fmax(worst, radius - std::hypot(mid.x, mid.y));
    }
    return worst;
  }
};

TEST_F(ArcPoints, DivideKeepsEveryChordWithinTheTolerance) {
  const ClsCircle arc = circleOf({0, 0, 0}, {0, 0, 1}, 10.0);
  const Point3 s{10, 0, 0}, e{0, 10, 0};
  ASSERT_EQ(clsDivideArc(0.01, &arc, &s, &e, points), ST_OK);
  // a / s = 17.56: rounded up to 18 chords, so no sagitta exceeds the tolerance.
  EXPECT_EQ(points->count, 19);
  EXPECT_LE(worstSagitta(10.0), 0.01);
  // The first and last points must equal the given ends exactly, so that the neighbouring path
  // elements join without a gap.
  EXPECT_EQ(at(0)->x, 10.0);
  EXPECT_EQ(at(18)->y, 10.0);

  // Three chords are the minimum, however short the arc or coarse the tolerance. An end equal to
  // the start means a full circle, not an empty arc. With tolerance 0.5 a chord may span 2 *
  // acos(1 - 0.5 / 10) = 36.4 degrees, and 360 / 36.4 = 9.9 is rounded up to 10.
  struct {
    double tolerance;
    Point3 end;
    Point3 axis;
    int chords;
  } const cases[] = {
      {5.0, {10 * std::cos(kPi / 18), 10 * std::sin(kPi / 18), 0}, {0, 0, 1}, 3},   // 10 degrees, coarse
      {20.0, {10, 0, 0}, {0, 0, 1}, 3},                                             // full circle, huge tolerance
      {0.5, {10, 0, 0}, {0, 0, 1}, 10},                                             // full circle
      {0.01, {0, 10, 0}, {0, 0, -1}, 53},                                           // the complementary 270 degrees
  };
  // The case with the reversed axis has to stay last, because the check after the loop reads the
  // points it leaves in the array.
  for (const auto &c : cases) {
    const ClsCircle a = circleOf({0, 0, 0}, c.axis, 10.0);
    ASSERT_EQ(clsDivideArc(c.tolerance, &a, &s, &c.end, points), ST_OK);
    EXPECT_EQ(points->count, c.chords + 1) << c.tolerance;
    EXPECT_LE(worstSagitta(10.0), c.tolerance + 1e-12);
  }
  // The complementary arc runs clockwise seen from +Z: its first inner point lies below the x axis.
  EXPECT_LT(at(1)->y, 0.0);
}

TEST_F(ArcPoints, DivideFallsBackToTheMachiningToleranceOrFails) {
  const ClsCircle arc = circleOf({0, 0, 0}, {0, 0, 1}, 10.0);
  const Point3 s{10, 0, 0}, e{0, 10, 0};
  // Zero, a negative value, a value too small to change 1 - t / r in double precision, and NaN:
  // none of them gives a usable chord angle, so the machining tolerance takes over.
  for (double tiny : {0.0, -1.0, 1e-300, std::nan("")}) {
    ASSERT_EQ(clsDivideArc(tiny, &arc, &s, &e, points), ST_OK) << tiny;
    EXPECT_EQ(points->count, 19) << tiny;   // as with the machining tolerance 0.01
    EXPECT_LE(worstSagitta(10.0), 0.01);
  }
  // Makes the tolerance that the fallback reads just as unusable, so there is nothing left to fall
  // back on and the division has to report it.
  ASSERT_EQ(bsSetTolerance(7, 1e-300), ST_OK);
  EXPECT_EQ(clsDivideArc(0.0, &arc, &s, &e, points), ST_BAD_TOLERANCE);
  // A tolerance fine enough to be honoured by itself is kept.
  ASSERT_EQ(clsDivideArc(1e-6, &arc, &s, &e, points), ST_OK);
  EXPECT_LE(worstSagitta(10.0), 1e-6);
  // The centre on the start point cannot be measured.
  const ClsCircle bad = circleOf({10, 0, 0}, {0, 0, 1}, 10.0);
  EXPECT_EQ(clsDivideArc(0.01, &bad, &s, &e, points), ST_DEGENERATE);
}

TEST_F(ArcPoints, ArcToPointsGivesAHundredSteps) {
  const ClsCircle arc = circleOf({0, 0, 0}, {0, 0, 1}, 10.0);
  const Point3 s{10, 0, 0};
  ElemArray *made = nullptr;
  int count = 0;
  ASSERT_EQ(clsArcToPoints(&arc, &s, &s, &count, &made), ST_OK);
  ASSERT_NE(made, nullptr);
  // A hundred steps need 101 points, as both ends are included.
  EXPECT_EQ(count, 101);
  EXPECT_EQ(made->count, 101);
  const auto *p = static_cast<const Point3 *>(made->data);
  // Compared exactly: the last point of a full circle must repeat the start without a rounding
  // gap.
  EXPECT_EQ(p[0].x, p[100].x);
  EXPECT_NEAR(p[50].x, -10.0, 1e-12);   // full circle
  arrayFree(made);
  // An existing array is reused and holds exactly 101 points.
  for (int i = 0; i < 150; ++i) arrayAppendElem(&s, points);
  const Point3 e{0, 10, 0};
  // The count is optional, since the array carries its own. Its 150 points are more than the
  // result needs, so leftovers behind the 101st would show in the count.
  ASSERT_EQ(clsArcToPoints(&arc, &s, &e, nullptr, &points), ST_OK);
  EXPECT_EQ(points->count, 101);
  EXPECT_NEAR(at(50)->x, 10 * std::cos(kPi / 4), 1e-12);
}

TEST_F(ListFixture, ArcMidPointNeedsPointsOnBothSides) {
  bsInitTolerances(1);
  // This axis has length 2, and the middle must depend on its direction alone.
  const Point3 centre{0, 0, 0}, axis{0, 0, 2};
  point(10, 0);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);
  ClsRecord *arc = last();
  point(0, 10);
  Point3 mid{};
  ASSERT_EQ(clsGetArcMidPoint(arc, &mid), ST_OK);
  EXPECT_NEAR(mid.x, 10 * std::cos(kPi / 4), 1e-12);
  EXPECT_NEAR(mid.y, 10 * std::sin(kPi / 4), 1e-12);
  // Full circle: the point opposite the start.
  static_cast<ClsGoto *>(arc->next->payload)->x = 10.0;
  static_cast<ClsGoto *>(arc->next->payload)->y = 0.0;
  ASSERT_EQ(clsGetArcMidPoint(arc, &mid), ST_OK);
  EXPECT_NEAR(mid.x, -10.0, 1e-12);

  // An arc without a point on one side, or standing alone, is refused.
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);
  ASSERT_EQ(clsAddDwell(1.0, list), ST_OK);
  // This arc has a point before it but a dwell after it, so it has no end.
  EXPECT_EQ(clsGetArcMidPoint(last()->prev, &mid), ST_BAD_ARGS);
  ClsRecord *alone = nullptr;
  // An unlinked record is its own prev and next, so its neighbour on both sides is a circle and
  // not a point.
  ASSERT_EQ(clsAllocRecord(CLS_CIRCLE, list, &alone), ST_OK);
  EXPECT_EQ(clsGetArcMidPoint(alone, &mid), ST_BAD_ARGS);
  EXPECT_EQ(clsGetArcMidPoint(clsRecords(list)[0], &mid), ST_BAD_ARGS);   // not an arc
  clsRecycleRecord(list, &alone);
  bsInitTolerances(0);
}

// ---- Whole-list queries

TEST_F(ListFixture, StartAndEndDirectionsSkipRepeatedPoints) {
  EXPECT_EQ(clsGetStartDirection(list, nullptr, nullptr, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(clsGetEndDirection(nullptr, nullptr, nullptr, nullptr), ST_BAD_ARGS);
  point(1, 1, 1);
  point(1, 1, 1);
  // Two equal points give no direction. That has a status of its own, apart from the ST_BAD_ARGS
  // for an empty or null list.
  EXPECT_EQ(clsGetStartDirection(list, nullptr, nullptr, nullptr), -19);
  EXPECT_EQ(clsGetEndDirection(list, nullptr, nullptr, nullptr), -19);
  ASSERT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  point(1, 4, 1);
  point(5, 4, 1);
  point(5, 4, 1);
  ASSERT_EQ(clsAddPostWord("MOTION", "END", list), ST_OK);
  void *payload = nullptr;
  Point3 p{}, d{};
  ASSERT_EQ(clsGetStartDirection(list, &payload, &p, &d), ST_OK);
  // The first segment with a length runs from (1,1,1) to (1,4,1), so the start is the second of
  // the repeated points, rs[1], and the unit direction is (0,1,0).
  EXPECT_EQ(payload, clsRecords(list)[1]->payload);
  EXPECT_EQ(p.y, 1.0);
  EXPECT_EQ(d.y, 1.0);
  ASSERT_EQ(clsGetEndDirection(list, &payload, &p, &d), ST_OK);
  EXPECT_EQ(payload, clsRecords(list)[4]->payload);   // the end of the last segment with a length
  EXPECT_EQ(p.x, 5.0);
  // From (1,4,1) to (5,4,1) the length is 4, so the direction comes out as (1,0,0). The repeated
  // point and the post word behind it are passed over.
  EXPECT_EQ(d.x, 1.0);
}

TEST_F(ListFixture, BoxIsInWorldCoordinatesWithArcs) {
  bsInitTolerances(1);
  BBox box{};
  ASSERT_EQ(clsGetBox(list, &box), ST_OK);
  // An empty list succeeds with a box that is not set, so a caller has to ask bsIsBoxSet before
  // using the limits.
  EXPECT_FALSE(bsIsBoxSet(&box));
  // Frame: rotated a quarter turn about Z (rows are the frame's axes) and moved.
  const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::memcpy(list->matrix, m, sizeof m);
  // Local (x, y, 0) becomes world (100 - y, x, 50). The start (10,0) goes to (100,10,50), and the
  // arc's top (0,10) goes to (90,0,50). From the end points alone minX would be 100, so 90 shows
  // that the arc itself was measured.
  list->origin[0] = 100, list->origin[1] = 0, list->origin[2] = 50;
  const Point3 centre{0, 0, 0}, axis{0, 0, 1};
  point(10, 0);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);
  point(-10, 0);   // half circle through +Y
  ASSERT_EQ(clsGetBox(list, &box), ST_OK);
  // Local x goes to world y, local y to world -x.
  EXPECT_NEAR(box.minX, 90.0, 1e-9);
  EXPECT_NEAR(box.maxX, 100.0, 1e-9);
  EXPECT_NEAR(box.minY, -10.0, 1e-9);
  EXPECT_NEAR(box.maxY, 10.0, 1e-9);
  EXPECT_EQ(box.minZ, 50.0);
  // An arc without an end point adds nothing and does no harm.
  ASSERT_EQ(clsAddArc(&centre, &axis, 500.0, list), ST_OK);
  ASSERT_EQ(clsGetBox(list, &box), ST_OK);
  // With its radius of 500, the tail arc would push the box far past 90 if it were counted.
  EXPECT_NEAR(box.minX, 90.0, 1e-9);
  bsInitTolerances(0);
}

TEST_F(ListFixture, ZLevelsGiveTheLowestCuttingPointPerLevel) {
  ClsRecord *feed = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &feed), ST_OK);
  std::strcpy(static_cast<ClsFeedKindMark *>(feed->payload)->word, "COLOR");
  static_cast<ClsFeedKindMark *>(feed->payload)->code = 4;   // transfer
  bslistAppend(feed, &list->records);
  ASSERT_EQ(clsAddMotion(MOTION_ZLEVEL, list), ST_OK);
  point(0, 0, 9);                                   // cut at kind 1 from the level's start
  move(FEED_CUT, 1, 0, -2);
  move(FEED_PLUNGE, 1, 0, -50);   // not cutting
  ASSERT_EQ(clsAddMotion(MOTION_ZLEVEL, list), ST_OK);
  move(FEED_TRANSFER, 0, 0, 5);  // a level without cuts
  ASSERT_EQ(clsAddMotion(MOTION_ZLEVEL, list), ST_OK);
  ASSERT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  const Point3 axisPoint{0, 3, 4}, toolAxis{0, 0, 1};
  ASSERT_EQ(clsAddPointWithAxis(&axisPoint, &toolAxis, list), ST_OK);
  point(0, 0, 7);
  // The levels start at rs[1], rs[7] and rs[10]: a move takes two records and a point one.
  const auto rs = clsRecords(list);

  ClsRecord *cursor = nullptr, *level = nullptr;
  int kind = 0;
  double z = 0.0;
  // A null cursor starts at the head. After a call the cursor is the last record of the level just
  // reported, and passing it back leads to the next level.
  ASSERT_EQ(clsNextZLevel(MOP_POCKETING_2D, nullptr, list, nullptr, &level, &kind, &cursor, &z), 1);
  EXPECT_EQ(level, rs[1]);
  // This is the kind in force when the level began, here set by the colour mark in front of it,
  // and not the kind the level cuts with.
  EXPECT_EQ(kind, FEED_TRANSFER);
  EXPECT_EQ(cursor, rs[6]);
  // The lower of 9 and -2; the plunge point at -50 takes no part.
  EXPECT_EQ(z, -2.0);
  ASSERT_EQ(clsNextZLevel(MOP_POCKETING_2D, nullptr, list, nullptr, &level, &kind, &cursor, &z), 1);
  EXPECT_EQ(level, rs[7]);
  EXPECT_EQ(kind, FEED_PLUNGE);
  EXPECT_EQ(cursor, rs[9]);
  // This value marks a level without a cutting point, so a caller must not take it for a height.
  EXPECT_EQ(z, -DBL_MAX);
  ASSERT_EQ(clsNextZLevel(MOP_POCKETING_2D, nullptr, list, nullptr, &level, &kind, &cursor, &z), 1);
  EXPECT_EQ(level, rs[10]);
  EXPECT_EQ(kind, FEED_TRANSFER);
  EXPECT_EQ(z, 7.0);   // the axis point does not count for a three-axis operation
  EXPECT_EQ(cursor, rs.back());
  EXPECT_EQ(clsNextZLevel(MOP_POCKETING_2D, nullptr, list, nullptr, &level, &kind, &cursor, &z), 0);

  // Fourth axis: an axis point counts by its distance to the machine's first rotary axis.
  cursor = rs[9];
  ASSERT_EQ(clsNextZLevel(MOP_FOURTH_AXIS_PARALLEL, nullptr, list, nullptr, &level, &kind, &cursor, &z), 1);
  EXPECT_NEAR(z, 5.0, 1e-12);   // without a machine: the X axis
  MachineDef *machine = nullptr;
  ASSERT_EQ(MachineCreate(1, &machine), ST_OK);
  // Now measured from the Z axis, (0,3,4) is 3 away; from the X axis it was sqrt(9 + 16) = 5. The
  // plain point (0,0,7) lies on the Z axis, and since the result is not 0, it is not measured by
  // that distance.
  machine->rotaryAxisA = Point3{0, 0, 1};
  cursor = rs[9];
  ASSERT_EQ(clsNextZLevel(MOP_FOURTH_AXIS_PARALLEL, machine, list, nullptr, &level, &kind, &cursor, &z), 1);
  EXPECT_NEAR(z, 3.0, 1e-12);
  MachineFree(&machine);
}

// A link: pass 1, retract, transfer, engage, pass 2.
TEST_F(ListFixture, LinksBetweenPassesAreFound) {
  move(FEED_CUT, 0, 0, 0);
  point(10, 0, 0);
  move(FEED_RETRACT, 10, 0, 5);
  move(FEED_TRANSFER, 10, 5, 5);
  move(FEED_ENGAGE, 10, 5, 0);
  move(FEED_CUT, 0, 5, 0);
  // A retract followed by a cut is no link.
  move(FEED_RETRACT, 0, 5, 5);
  move(FEED_CUT, 0, 9, 5);
  // With two records per move, the first pass is rs[0] to rs[2] and the link rs[3] to rs[8]. The
  // second pass begins with its motion record, rs[9].
  const auto rs = clsRecords(list);

  ClsRecord *cursor = nullptr, *retract = nullptr, *engage = nullptr;
  void *retractPayload = nullptr, *engagePayload = nullptr;
  Point3 rp{}, rd{}, ep{}, ed{};
  ASSERT_EQ(clsFindNextLink(list, &retractPayload, &rp, &rd, &engagePayload, &ep, &ed, &cursor, &retract, &engage), 1);
  EXPECT_EQ(retract, rs[3]);
  EXPECT_EQ(engage, rs[8]);
  EXPECT_EQ(cursor, rs[9]);
  // The retract side reports the last point of the pass, which stands before the retract record,
  // and the direction in which the pass arrives there. The engage side reports the point where the
  // engage lands and the direction in which the next pass leaves it: (10,5) to (0,5) gives -1 in
  // x.
  EXPECT_EQ(retractPayload, rs[2]->payload);
  EXPECT_EQ(rp.x, 10.0);
  EXPECT_EQ(rd.x, 1.0);
  EXPECT_EQ(engagePayload, rs[8]->payload);
  EXPECT_EQ(ep.y, 5.0);
  EXPECT_EQ(ed.x, -1.0);
  // The search goes on from the cursor and finds just the retract that a cut follows. Outputs that
  // are not wanted may be null.
  EXPECT_EQ(clsFindNextLink(list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cursor, nullptr, nullptr), 0);

  // Removing the link's records leaves the two passes joined at the cursor.
  ClsRecord *before = nullptr;
  ASSERT_EQ(clsRemoveRange(retract, engage, list, &before), ST_OK);
  EXPECT_EQ(before, rs[2]);
  EXPECT_EQ(before->next, rs[9]);
}

TEST_F(ListFixture, LinearizeReplacesArcsExceptAfterHelixSpiralAndAtTheHead) {
  bsInitTolerances(1);
  const Point3 centre{0, 0, 0}, axis{0, 0, 1};
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // at the head
  point(10, 0);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // replaced
  point(0, 10);
  ASSERT_EQ(clsAddHelix(1, 2, list), ST_OK);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // after a helix
  point(-10, 0);
  ASSERT_EQ(clsAddSpiral(1, 2, list), ST_OK);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // after a spiral
  point(0, -10);
  ASSERT_EQ(clsAddDwell(1.0, list), ST_OK);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // no start point
  point(10, 0);
  ASSERT_EQ(clsAddArc(&centre, &axis, 10.0, list), ST_OK);   // no end point: the tail
  // Remembered to show that the arc's end record itself survives and just the points between the
  // ends are new.
  ClsRecord *end = clsRecords(list)[3];

  // The call takes the address of the list pointer, so a null address and a null list are both
  // refused.
  EXPECT_EQ(clsLinearizeArcs(0.01, nullptr), ST_NULL_REF);
  ClsList *none = nullptr;
  EXPECT_EQ(clsLinearizeArcs(0.01, &none), ST_NULL_REF);
  ASSERT_EQ(clsLinearizeArcs(0.01, &list), ST_OK);
  const auto rs = clsRecords(list);
  // Of 14 records one arc goes, and the 17 inner points of its 18 chords come in: 13 + 17 = 30.
  // They take places 2 to 18, between the start at 1 and the end at 19.
  ASSERT_EQ(rs.size(), 13u + 17u);
  EXPECT_EQ(rs[0]->type, CLS_CIRCLE);
  for (size_t i = 1; i <= 19; ++i) EXPECT_EQ(rs[i]->type, CLS_GOTO) << i;
  EXPECT_EQ(rs[19], end);
  for (size_t i = 1; i + 1 <= 19; ++i) {
    const Point3 a = pos(rs[i]), b = pos(rs[i + 1]);
    EXPECT_NEAR(std::hypot(a.x, a.y), 10.0, 1e-9);
    EXPECT_LE(10.0 - std::hypot((a.x + b.x) / 2, (a.y + b.y) / 2), 0.01);
  }
  EXPECT_EQ(typesOf(list).back(), CLS_CIRCLE);
  EXPECT_EQ(spareCount(list), 1);   // the replaced arc record
  bsInitTolerances(0);
}

TEST_F(ListFixture, DuplicateModesAreRemoved) {
  auto colour = [&](int code) {
    ClsRecord *r = nullptr;
    ASSERT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &r), ST_OK);
    std::strcpy(static_cast<ClsFeedKindMark *>(r->payload)->word, "COLOR");
    static_cast<ClsFeedKindMark *>(r->payload)->code = code;
    bslistAppend(r, &list->records);
  };
  ASSERT_EQ(clsAddMotion(101, list), ST_OK);   // the head: always kept
  point(0, 0);
  ASSERT_EQ(clsAddMotion(101, list), ST_OK);   // removed
  colour(3);
  ASSERT_EQ(clsAddMotion(98, list), ST_OK);
  colour(3);                                   // removed
  ASSERT_EQ(clsAddMotion(101, list), ST_OK);
  colour(5);
  ASSERT_EQ(clsAddMotion(101, list), ST_OK);   // the tail, removed
  // Motions and colour marks are tracked apart, each against the last one of its own type. The
  // second colour 3 goes although motion 98 stands in between; the 101 after that 98 stays,
  // because it changes the motion back.
  ASSERT_EQ(clsRemoveDuplicateModes(list), ST_OK);
  EXPECT_EQ(typesOf(list), (std::vector<int>{CLS_MOTION, CLS_GOTO, CLS_FEED_KIND, CLS_MOTION, CLS_MOTION,
                                             CLS_FEED_KIND}));
  EXPECT_EQ(spareCount(list), 3);
  EXPECT_EQ(clsRemoveDuplicateModes(nullptr), ST_NULL_REF);

  // Head removed when it repeats nothing? It never does; a list of repeats keeps its first.
  ClsList *repeats = nullptr;
  ASSERT_EQ(clsCreate(&repeats), ST_OK);
  // Two of the three go and the ring shrinks to one record, so the walk has to notice that it is
  // back at the head.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(clsAddMotion(115, repeats), ST_OK);
  ASSERT_EQ(clsRemoveDuplicateModes(repeats), ST_OK);
  EXPECT_EQ(clsRecords(repeats).size(), 1u);
  clsFree(&repeats);
}

TEST_F(ListFixture, ColourRecordsBecomeMotionRecords) {
  // The pairs agree with going through the feed kind: colour 4 is kind 5, and kind 5 is motion
  // 100. Code 42 has no entry and becomes 101.
  const int codes[][2] = {{2, 97}, {3, 101}, {4, 100}, {5, 98}, {6, 96}, {7, 115}, {8, 99}, {42, 101}};
  for (const auto &c : codes) {
    ClsRecord *r = nullptr;
    ASSERT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &r), ST_OK);
    std::strcpy(static_cast<ClsFeedKindMark *>(r->payload)->word, "COLOR");
    static_cast<ClsFeedKindMark *>(r->payload)->code = c[0];
    bslistAppend(r, &list->records);
  }
  ClsRecord *other = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &other), ST_OK);
  // The same record type with another word. The conversion goes by the word as well, so this
  // record has to stay as it is.
  std::strcpy(static_cast<ClsFeedKindMark *>(other->payload)->word, "PAINT");
  bslistAppend(other, &list->records);
  ASSERT_EQ(clsConvertColorRecords(list), ST_OK);
  const auto rs = clsRecords(list);
  // Records are converted in place, so a record's index is still the index of its code.
  for (size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(rs[i]->type, CLS_MOTION);
    EXPECT_EQ(rs[i]->motion, codes[i][1]);
  }
  EXPECT_EQ(rs.back()->type, CLS_FEED_KIND);
  EXPECT_EQ(clsConvertColorRecords(nullptr), ST_NULL_REF);
}

#ifdef SPINDARA_ALLOC_LIMIT
// A division whose point array cannot be had leaves the list as it was.
TEST(ClsMemory, LinearizeWithoutMemoryKeepsTheArc) {
  // The body reports by number instead of by assertion: 0 is success, and the other values tell
  // which step went wrong.
  expectUnderAllocationLimit([]() -> int {
    ClsList *list = nullptr;
    if (clsCreate(&list) != ST_OK) return 1;
    const Point3 s{10, 0, 0}, centre{0, 0, 0}, axis{0, 0, 1};
    clsAddPoint(&s, list);
    clsAddArc(&centre, &axis, 10.0, list);
    clsAddPoint(&s, list);   // a full circle in about 60,000 chords: 1.4 MB of points
    int result = 0;
    if (clsLinearizeArcs(1.4e-8, &list) != ST_NO_MEMORY) result = 2;
    const auto *head = static_cast<const ClsRecord *>(list->records);
    // The ring must still run point, arc, point and back to the head, so the division has to have
    // its points before the arc is taken out.
    if (head->next->type != CLS_CIRCLE || head->next->next->next != head) result = 3;
    clsFree(&list);
    return result;
  });
}
#endif

// Choices 1 and 0 give two sets of defaults. The minimum length is the root of twice the
// tolerance: 0.1414 squared is 0.02, twice 0.01, and 0.0447 squared is 0.002, twice 0.001.
TEST(ClsArcFitDefaults, ByUnits) {
  ClsArcFitParams p{};
  ASSERT_EQ(clsGetArcFitDefaults(1, &p), ST_OK);
  EXPECT_EQ(p.fitTolerance, 0.01);
  EXPECT_DOUBLE_EQ(p.minLength, 0.1414213562373095);
  EXPECT_EQ(p.limit, 500.0);
  EXPECT_EQ(p.maxRadius, 1000.0);
  EXPECT_EQ(p.planeXY + p.planeXZ + p.planeYZ, 3);
  EXPECT_EQ(p.constrained, 0);
  ASSERT_EQ(clsGetArcFitDefaults(0, &p), ST_OK);
  EXPECT_EQ(p.tolerance, 0.001);
  EXPECT_DOUBLE_EQ(p.minLength, 0.04472135954999579);
  EXPECT_EQ(p.limit, 50.0);
  EXPECT_EQ(p.maxRadius, 100.0);
  // A refused choice must not leave a partly filled struct, so a preset field and a zero one are
  // both compared.
  ClsArcFitParams untouched{};
  untouched.maxRadius = 7.0;
  EXPECT_NE(clsGetArcFitDefaults(2, &untouched), ST_OK);
  EXPECT_EQ(untouched.maxRadius, 7.0);
  EXPECT_EQ(untouched.fitTolerance, 0.0);
}

}  // namespace
