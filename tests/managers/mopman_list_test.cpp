// The operation list: its invariant, freeing, the queries of preceding operations, region
// redirection, and the operations section written and read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "machining/ClsHeader.h"
#include "machining/archive.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "mop_fakes.h"
#include "support/tmpdir.h"

namespace {

using mopfakes::Bench;
using testsupport::rectOf;
using testsupport::traceOf;

// Builds a milling operation of the wanted type, but with parallel finishing defaults whatever the
// type is, since these tests look at list handling and not at parameters. The result belongs to
// the caller until it is added to a manager. The check is an EXPECT because a gtest ASSERT cannot
// be used in a function that returns a value.
Mop *millOp(Bench &b, int type, const char *name, MopRegionList *regions = nullptr) {
  Mop *op = nullptr;
  EXPECT_EQ(mopCreateMill(type, name, b.doc.ActiveTool(), b.man->DefaultCut(MOP_PARALLEL_FINISHING, 0),
                          b.man->DefaultEngRet(MOP_PARALLEL_FINISHING, 0), b.doc.CurrentClearance(0),
                          b.doc.CurrentFeeds(0), regions ? static_cast<const TraceListNode *>(regions->links) : nullptr,
                          nullptr, &op),
            0);
  return op;
}

// Keeps the list's order, so comparing the result checks the sequence and the number of operations
// at once.
std::vector<int> typesOf(const std::vector<Mop *> &ops) {
  std::vector<int> out;
  for (const Mop *m : ops) out.push_back(m->type);
  return out;
}

// The links form a ring, so the walk ends when the next link is the first one again; without that
// test it would never stop. An empty ring gives an empty vector. The operation must have a region
// list, as op->regions is not checked.
std::vector<const Trace *> linksOf(const Mop *op) {
  std::vector<const Trace *> out;
  for (auto *l = static_cast<const TraceListNode *>(op->regions->links); l; l = l->next) {
    out.push_back(l->trace);
    if (l->next == op->regions->links) break;
  }
  return out;
}

TEST(MopList, StartsWithSetMcsAndKeepsIt) {
  // The manager puts the one operation of type 150 there itself; nothing has been added yet.
  Bench b;
  ASSERT_EQ(typesOf(b.man->OperationVector()), std::vector<int>{150});
  EXPECT_STREQ(b.man->OperationVector()[0]->name, "Set MCS");
  // Appending a coordinate-system operation to an empty list adds no second one.
  CMopMan::FreeOperationList(1, b.man->Operations());
  Mop *mcs = nullptr;
  const PlaneFrame frame = b.doc.McsFrame();
  ASSERT_EQ(mopUpdateCoordSystem(150, "Mine", &frame, &mcs), 0);
  b.man->AddOperation(mcs);
  EXPECT_EQ(typesOf(b.man->OperationVector()), std::vector<int>{150});
  // A list that starts with another type gets a "Set MCS" at its head before the insertion.
  b.man->RemoveOperation(mcs);
  // RemoveOperation only takes the operation out of the list. It then belongs to the caller again,
  // who has to free it.
  mopFree(&mcs);
  // The list is empty at this point, so the type 150 in the result was created by the insertion
  // itself.
  b.man->InsertOperationFirst(millOp(b, 10, "A"));
  EXPECT_EQ(typesOf(b.man->OperationVector()), (std::vector<int>{150, 10}));
  // First means directly behind the set-up operation, not at the very head: B goes before A and
  // 150 stays in front.
  b.man->InsertOperationFirst(millOp(b, 11, "B"));
  EXPECT_EQ(typesOf(b.man->OperationVector()), (std::vector<int>{150, 11, 10}));
  // Inserting after an operation that is not in the list does nothing and is no failure.
  Mop *stray = millOp(b, 20, "stray");
  Mop *never = millOp(b, 21, "never");
  // Because the return value is 0 here too, a caller cannot tell from it that nothing was
  // inserted. The operation stays with the caller, which is why both are freed below.
  EXPECT_EQ(b.man->InsertOperationAfter(stray, never), 0);
  EXPECT_EQ(b.man->OperationVector().size(), 3u);
  mopFree(&stray);
  mopFree(&never);
}

TEST(MopList, PartialFreeKeepsOnlyTheFirst) {
  Bench b;
  b.man->AddOperation(millOp(b, 10, "A"));
  b.man->AddOperation(millOp(b, 11, "B"));
  // This is the manager's own Set MCS, remembered by address to show that it survives and is not
  // replaced by a new one.
  Mop *first = b.man->OperationVector()[0];
  // The first argument decides how much goes: 0 spares the first operation, 1 frees them all. A
  // and B belonged to the list, so they are gone after this call and must not be touched.
  CMopMan::FreeOperationList(0, b.man->Operations());
  ASSERT_EQ(b.man->OperationVector().size(), 1u);
  EXPECT_EQ(b.man->OperationVector()[0], first);
  // Replacing with no list keeps the first operation too and clears the selection.
  b.doc.Selected().push_back(first);
  MopList *none = nullptr;
  // The selection is emptied even though the operation in it is the one that stays. It holds plain
  // pointers, and entries for freed operations would be left dangling.
  b.man->ReplaceOperationList(&none);
  EXPECT_EQ(b.man->OperationVector().size(), 1u);
  EXPECT_TRUE(b.doc.SelectedOperations().empty());
}

TEST(MopList, PreviousOperations) {
  Bench b;
  Mop *a = millOp(b, 10, "A");
  Mop *b1 = millOp(b, 11, "B");
  Mop *rot = nullptr;
  const RotateTableParams table{0, 0, 90};
  ASSERT_EQ(mopCreateRotateTable(101, "Rotate", &table, nullptr, &rot), 0);
  Mop *c = millOp(b, 20, "C");
  // Gives the order Set MCS, A, B, Rotate, C, on which all the expected answers below depend.
  for (Mop *m : {a, b1, rot, c}) b.man->AddOperation(m);
  Mop *mcs = b.man->OperationVector()[0];
  struct Case {
    const Mop *op;
    const Mop *previous;
  };
  // Set-up operations are stepped over: for C the search passes the rotate table and finds B, and
  // for A only Set MCS comes before, so there is no answer.
  const Case cases[] = {{a, nullptr}, {b1, a}, {rot, b1}, {c, b1}, {mcs, nullptr}};
  for (const Case &k : cases) EXPECT_EQ(b.man->FindPreviousMachiningOperation(k.op), k.previous) << k.op->name;
  // It has the same type as A but is not in the list, so a search by type instead of by address
  // would show up here.
  Mop *outside = millOp(b, 10, "outside");
  EXPECT_EQ(b.man->FindPreviousMachiningOperation(outside), nullptr);
  mopFree(&outside);
  // The previous operation of the selection: itself unless it sets up, else the machining one before it.
  const struct {
    std::vector<Mop *> selected;
    const Mop *want;
  } selections[] = {{{}, nullptr}, {{a, c}, c}, {{rot}, b1}, {{mcs}, nullptr}};
  // With A and C selected the answer is C itself. A selected rotate table leads back to B, and a
  // selected Set MCS has nothing to fall back on.
  for (const auto &s : selections) {
    b.doc.Selected() = s.selected;
    EXPECT_EQ(b.man->FindPreviousOperation(), s.want);
  }
}

TEST(MopList, RegionRedirectionRestampsAndKeepsOrder) {
  Bench b;
  Trace *t1 = traceOf(rectOf(0, 0, 1, 1));
  Trace *t2 = traceOf(rectOf(2, 0, 3, 1));
  Trace *t3 = traceOf(rectOf(4, 0, 5, 1));
  Trace *t4 = traceOf(rectOf(6, 0, 7, 1));
  MopRegionList regions{};
  mopfakes::linkRegions({t1, t2, t3}, &regions);
  Mop *a = millOp(b, 10, "A", &regions);
  Mop *c = millOp(b, 11, "B", &regions);
  // This one has no regions at all, so the searches and changes below also have to get past an
  // operation without any.
  Mop *untouched = millOp(b, 20, "C");
  for (Mop *m : {a, c, untouched}) b.man->AddOperation(m);
  mopfakes::unlinkRegions(&regions);
  // Taken after the caller's own region list is unlinked; the operations are still read through
  // their own links from here on.
  const int before = a->regions->stamp;

  EXPECT_EQ(CMopMan::IsRegionInUse(b.man->Operations(), t2), 1);
  EXPECT_EQ(CMopMan::IsRegionInUse(b.man->Operations(), t4), 0);
  // The result is a yes or no and not a count: two operations used t2, and the answer is still 1.
  EXPECT_EQ(b.man->RemoveRegionFromOperations(t2), 1);
  EXPECT_EQ(linksOf(a), (std::vector<const Trace *>{t1, t3}));
  EXPECT_EQ(linksOf(c), (std::vector<const Trace *>{t1, t3}));
  EXPECT_GT(a->regions->stamp, before);
  EXPECT_GT(c->regions->stamp, before);
  // The new stamp is what makes the change visible: the operation now reports its regions as
  // changed, so a toolpath made before can be recognised as out of date.
  EXPECT_NE(mopGetChangedInputs(a) & MOP_CHANGED_REGIONS, 0);

  const int stampC = c->regions->stamp;
  EXPECT_EQ(b.man->ReplaceRegionInOperations(t3, t4), 1);
  // The replacement takes the place of the old region, so t4 stands second, where t3 was, and the
  // machining order is kept.
  EXPECT_EQ(linksOf(a), (std::vector<const Trace *>{t1, t4}));
  EXPECT_GT(c->regions->stamp, stampC);
  // No operation uses t2 any more, so there is nothing to replace or remove and both calls answer
  // 0.
  EXPECT_EQ(b.man->ReplaceRegionInOperations(t2, t4), 0);
  EXPECT_EQ(b.man->RemoveRegionFromOperations(t2), 0);
  // The operations merely point at the traces, so the test has to free them itself.
  for (Trace *t : {t1, t2, t3, t4}) ringFree(&t);
}

TEST(MopList, ToolInUseAndLatestStamp) {
  Bench b;
  MillTool other = testsupport::flatTool(0.1);
  ToolRef otherRef{TOOL_KIND_MILL, nullptr, &other};
  // With a single operation in the list, the latest stamp of the list is simply that operation's
  // newest input stamp.
  EXPECT_EQ(b.man->GetLatestChangeStamp(), mopGetNewestInputStamp(b.man->OperationVector()[0]));
  Mop *a = millOp(b, 10, "A");
  b.man->AddOperation(a);
  EXPECT_EQ(b.man->IsToolInUse(b.man->Operations(), &b.doc.tool), 1);
  EXPECT_EQ(b.man->IsToolInUse(b.man->Operations(), &otherRef), 0);
  // A null list is accepted and uses no tool.
  EXPECT_EQ(b.man->IsToolInUse(nullptr, &b.doc.tool), 0);
  // While a computation runs the active tool is in use.
  b.doc.busy = true;
  // The list has not changed since the same question was answered with 0. Only the running
  // computation makes the difference, so a tool can be in use without any operation in the list
  // referring to it.
  b.doc.active = &otherRef;
  EXPECT_EQ(b.man->IsToolInUse(b.man->Operations(), &otherRef), 1);
  EXPECT_EQ(b.man->GetLatestChangeStamp(), mopGetNewestInputStamp(a));
  b.man->ClearOperations();
  // With no operation left to ask there is no stamp, and -1 says so.
  EXPECT_EQ(b.man->GetLatestChangeStamp(), -1);
}

// ---------------------------------------------------------------------------------------------
// The section.

struct Section {
  // Must be declared before the path, whose initializer uses it; members are initialized in the
  // order of their declaration.
  testsupport::TempDir dir;
  std::string path = dir.at("ops.bin");
  // Returns 0 only if the section was written and also committed. When writing fails the writer is
  // abandoned, so half a section does not become the file, and the manager's own status is passed
  // on. The value -99 marks a file that could not be opened.
  int write(const CMopMan &man, int withToolpath) {
    SafeWriter w;
    if (safeWriterOpen(path.c_str(), &w) != 0) return -99;
    const int st = man.WriteOperations(&w, withToolpath);
    if (st != 0) {
      safeWriterAbandon(&w);
      return st;
    }
    return safeWriterCommit(&w);
  }
  std::vector<unsigned char> bytes() {
    std::vector<unsigned char> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    // The character is kept in an int so that a byte of 255 can be told from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return out;
  }
  // Goes around the writer on purpose, so that a test can place damaged bytes in the file.
  void put(const std::vector<unsigned char> &data) {
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  // The reader is told how many bytes the file still has, which gives it a limit to judge counts
  // against. Tools and curves are passed as tables through which the stored references become
  // pointers again. An empty filter lets all types through.
  int read(const CMopMan &man, int withToolpath, const std::vector<ToolRef *> &tools,
           const std::vector<Trace *> &curves, const std::vector<int> &filter, MopList **out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    BinReader r;
    binReaderInit(&r, f, static_cast<uint64_t>(fileioBytesLeft(f)));
    const int st = man.ReadOperationsFrom(&r, withToolpath, tools, curves, filter.data(),
                                          static_cast<int>(filter.size()), out);
    std::fclose(f);
    return st;
  }
};

// A list of set-up, milling (with a toolpath and regions) and a turn-roughing-typed milling
// stand-in is not possible: types keep their class, so the filter runs over milling types.
struct SectionBench : Bench {
  Trace *curveA = traceOf(rectOf(0, 0, 1, 1));
  Trace *curveB = traceOf(rectOf(2, 0, 3, 1));
  // Left out of the document's curves below, so it plays a region whose curve no longer exists
  // when the section is written.
  Trace *deleted = traceOf(rectOf(4, 0, 5, 1));
  MillTool secondTool = testsupport::flatTool(0.125);
  ToolRef second{TOOL_KIND_MILL, nullptr, &secondTool};
  MillTool lostTool = testsupport::flatTool(0.5);
  ToolRef lost{TOOL_KIND_MILL, nullptr, &lostTool};
  SectionBench() {
    // The document's own tool is put second, so a reader that took the first tool for every
    // operation would be noticed.
    doc.tools = {&second, &doc.tool};
    doc.curves = {curveA, curveB};
    MopRegionList regions{};
    // The order B, deleted, A differs from the table's order A, B, so the tests can tell whether
    // the operation's own order survives.
    mopfakes::linkRegions({curveB, deleted, curveA}, &regions);
    Mop *a = millOp(*this, 10, "With path", &regions);
    mopfakes::unlinkRegions(&regions);
    const Point3 p{1, 2, 3};
    clsCreateForOperation(0, "With path", "", nullptr, nullptr, nullptr, &a->cls);
    // One move gives the toolpath some content to be written or skipped.
    clsAddMove(0, &p, a->cls);
    Mop *c = millOp(*this, 11, "Lost tool");
    // Replaced only after creation, as millOp uses the active tool. This tool is not in the
    // document's list, so there is no position to store for it.
    c->tool = &lost;
    Mop *d = millOp(*this, 1, "Roughing");
    d->tool = &second;
    for (Mop *m : {a, c, d}) man->AddOperation(m);
  }
  ~SectionBench() {
    // The manager has to go first: its operations point at the traces freed next and at tools that
    // are members of this struct, which are destroyed before the base class is.
    man.reset();
    for (Trace *t : {curveA, curveB, deleted}) ringFree(&t);
  }
  std::vector<ToolRef *> toolTable() { return {&second, &doc.tool}; }
  std::vector<Trace *> curveTable() { return {curveA, curveB}; }
};

TEST(MopSection, RoundTripsWithAndWithoutToolpaths) {
  struct Case {
    int writeWith, readWith;
    bool pathBack;
  };
  // The toolpath comes back only if both sides ask for it. In the second case it is in the file
  // but not wanted, so it must be stepped over exactly, or the records after it would be read from
  // the wrong place.
  for (const Case k : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
    SectionBench b;
    Section s;
    ASSERT_EQ(s.write(*b.man, k.writeWith), 0);
    MopList *list = nullptr;
    ASSERT_EQ(s.read(*b.man, k.readWith, b.toolTable(), b.curveTable(), {}, &list), 0);
    CMopMan other(&b.doc, &b.sheets, &b.drivers);
    // Hands the read list to a second manager, which takes care of freeing it and makes it easy to
    // inspect as a vector.
    other.ReplaceOperationList(&list);
    const std::vector<Mop *> got = other.OperationVector();
    ASSERT_EQ(typesOf(got), (std::vector<int>{150, 10, 11, 1}));
    EXPECT_STREQ(got[1]->name, "With path");
    EXPECT_EQ(got[1]->tool, &b.doc.tool);
    EXPECT_EQ(got[2]->tool, nullptr) << "a tool not in the document's list is written as -1";
    EXPECT_EQ(got[3]->tool, &b.second);
    // The deleted curve was written as -1 and is dropped; the others keep their order.
    EXPECT_EQ(linksOf(got[1]), (std::vector<const Trace *>{b.curveB, b.curveA}));
    // The stored stamps are restored and not renewed. With fresh ones, an unchanged operation
    // could look as if its inputs had changed since its toolpath was made.
    EXPECT_EQ(got[1]->regions->stamp, b.man->OperationVector()[1]->regions->stamp);
    EXPECT_EQ(got[1]->cls != nullptr, k.pathBack);
    if (k.pathBack) {
      EXPECT_EQ(got[1]->cls->stamp, b.man->OperationVector()[1]->cls->stamp);
    }
    // Compares the whole block byte for byte, so a field forgotten when writing would show up
    // unless it happened to have the same value.
    EXPECT_EQ(std::memcmp(&got[1]->millParams->cut, &b.man->OperationVector()[1]->millParams->cut,
                          sizeof(MillCutParams)),
              0);
  }
}

TEST(MopSection, TypeFilterAndMissingSetMcs) {
  SectionBench b;
  // Drop "Set MCS" so that the section starts with another type.
  Mop *mcs = b.man->OperationVector()[0];
  // Only taken out of this manager's list, so the section holds the types 10, 11 and 1, and every
  // 150 expected below has been put in after the write.
  b.man->RemoveOperation(mcs);
  mopFree(&mcs);
  Section s;
  ASSERT_EQ(s.write(*b.man, 1), 0);
  struct Case {
    std::vector<int> filter;
    std::vector<int> types;
  };
  // The filter names the types to keep, and the file's order stays. When nothing matches, as with
  // 104 and 105, the receiving manager still ends up with its one Set MCS.
  const Case cases[] = {{{}, {150, 10, 11, 1}}, {{11, 1}, {150, 11, 1}}, {{104, 105}, {150}}};
  for (const Case &k : cases) {
    MopList *list = nullptr;
    ASSERT_EQ(s.read(*b.man, 1, b.toolTable(), b.curveTable(), k.filter, &list), 0);
    CMopMan other(&b.doc, &b.sheets, &b.drivers);
    other.ReplaceOperationList(&list);
    EXPECT_EQ(typesOf(other.OperationVector()), k.types);
  }
  // A count of 0 reads as no list.
  s.put({0, 0, 0, 0});
  MopList *list = nullptr;
  EXPECT_EQ(s.read(*b.man, 1, {}, {}, {}, &list), 0);
  // No operations is success with a null list, unlike the damaged sections, which return an error.
  EXPECT_EQ(list, nullptr);
}

TEST(MopSection, DamagedSectionsGiveMinus18AndNothing) {
  SectionBench b;
  Section s;
  ASSERT_EQ(s.write(*b.man, 1), 0);
  const std::vector<unsigned char> good = s.bytes();
  // The number of operations is the first int32 of the section, so overwriting four bytes changes
  // the count and leaves the records alone.
  auto withCount = [&](int32_t count) {
    std::vector<unsigned char> d = good;
    std::memcpy(d.data(), &count, 4);
    return d;
  };
  // The undamaged section holds four records: Set MCS and the three operations of the bench. A
  // count of 5 therefore looks plausible, and the fault appears only when the fifth record is read
  // past the end.
  const struct {
    const char *what;
    std::vector<unsigned char> data;
  } cases[] = {
      {"negative count", withCount(-1)},
      {"count beyond the section", withCount(1 << 30)},
      {"one record more than written", withCount(5)},
      {"cut short in the last record", std::vector<unsigned char>(good.begin(), good.end() - 9)},
      {"cut short in the count", std::vector<unsigned char>(good.begin(), good.begin() + 3)},
  };
  for (const auto &k : cases) {
    s.put(k.data);
    // An address that is never followed. Finding it unchanged after the call proves that a failed
    // read leaves the caller's pointer alone and does not even set it to null.
    MopList *list = reinterpret_cast<MopList *>(0x1);
    EXPECT_EQ(s.read(*b.man, 1, b.toolTable(), b.curveTable(), {}, &list), -18) << k.what;
    EXPECT_EQ(list, reinterpret_cast<MopList *>(0x1)) << k.what;
  }
  // A region count that cannot fit in what remains: the second record's (the first milling one)
  // region count patched huge. The first record is "Set MCS": texts and words, frame, reserve, flag.
  std::vector<unsigned char> hostile = good;
  // The part both records start with, 1841 bytes in all. The following sums depend on the exact
  // layout, so a change to the record format has to be repeated here.
  const size_t head = 4 + 259 + 4 + 1025 + 259 + 257 + 33;
  // Set MCS adds 96 bytes of frame, 300 of reserve and a flag of 4, giving 2241 bytes.
  const size_t setMcsRecord = head + 96 + 300 + 4;
  // Comes to 6842: the section's count of 4 bytes, the whole first record of 2241, then 2597 bytes
  // into the second, made up of its 1841 byte head and 2756 bytes of parameters less nothing
  // skipped.
  const size_t regionCountAt = 4 + setMcsRecord + head + 8 + (840 + 300) + (392 + 300) + (56 + 300) + 560;
  // The largest positive int32, so a check for negative counts alone would not stop it; it has to
  // be compared with the bytes that remain.
  const int32_t huge = 0x7fffffff;
  std::memcpy(hostile.data() + regionCountAt, &huge, 4);
  s.put(hostile);
  MopList *list = nullptr;
  EXPECT_EQ(s.read(*b.man, 1, b.toolTable(), b.curveTable(), {}, &list), -18);
  EXPECT_EQ(list, nullptr);
}

// A name field without its terminating zero reads as a terminated text.
TEST(MopSection, FixedTextsEndInAZero) {
  SectionBench b;
  Section s;
  ASSERT_EQ(s.write(*b.man, 0), 0);
  std::vector<unsigned char> data = s.bytes();
  // Skips the section's count and the four bytes that precede the name in the record, then fills
  // the whole 259 byte field so that no zero is left in it.
  std::memset(data.data() + 4 + 4, 'A', 259);   // the first record's name
  s.put(data);
  MopList *list = nullptr;
  // A missing terminator does not count as damage; the read succeeds and the text is cut to fit.
  ASSERT_EQ(s.read(*b.man, 0, b.toolTable(), b.curveTable(), {}, &list), 0);
  CMopMan other(&b.doc, &b.sheets, &b.drivers);
  other.ReplaceOperationList(&list);
  const Mop *first = other.OperationVector().at(0);
  EXPECT_LT(std::strlen(first->name), sizeof first->name);
  EXPECT_EQ(std::string(first->name, 3), "AAA");
}

TEST(MopSection, ResetClosesSheetsAndLeavesOneSetMcs) {
  SectionBench b;
  MopRequest *request = nullptr;
  int generated = 0;
  MopRegionList regions{};
  mopfakes::linkRegions({b.curveA}, &regions);
  // Opens a modeless sheet and leaves it open, so that the reset has a pending request to deal
  // with.
  ASSERT_EQ(b.man->CreateModelessMilling(32942, b.man->DefaultCut(34, 0), b.man->DefaultEngRet(34, 0),
                                         b.doc.CurrentClearance(0), b.doc.CurrentFeeds(0), &regions, nullptr,
                                         &generated),
            1);
  request = b.sheets.opened.at(0);
  b.man->ResetOperations();
  // The request is compared by address only, since it may no longer be looked into once the reset
  // has closed its sheet.
  EXPECT_EQ(b.sheets.closed, std::vector<MopRequest *>{request});
  EXPECT_EQ(b.man->OpenRequestCount(), 0);
  // The bench began with four operations; the reset drops them all and leaves a single Set MCS,
  // not an empty list.
  EXPECT_EQ(typesOf(b.man->OperationVector()), std::vector<int>{150});
  mopfakes::unlinkRegions(&regions);
}

}  // namespace
