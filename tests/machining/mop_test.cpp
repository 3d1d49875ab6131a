/*
 * Follows a machining operation through its life: creation, change detection, update, copy,
 * restamping, snapshots, set-up frames, boundary drawing and a few text helpers. Change detection
 * rests on stamps drawn from the rising counter TRINextStamp: an operation and its input blocks
 * share one stamp at creation, and a block with a later stamp reports its MOP_CHANGED bit.
 * makeTurn supplies an operation that is up to date, using a TurnToolRef as its tool and a Regions
 * ring as its curves, and MopGuard frees it. Pointers to curves and stocks are made-up addresses
 * here, fit for comparing but not for following.
 */
#include "machining/mop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "machining/ttool.h"

namespace {

// The answer has three values: 1 for the fourth axis types 102 and 103, 0 for other known types,
// and -1 for numbers that are no type at all.
TEST(Mop, FourthAxisTypes) {
  EXPECT_EQ(mopIsFourthAxis(102), 1);
  EXPECT_EQ(mopIsFourthAxis(103), 1);
  for (int type : {1, 2, 3, 10, 11, 20, 21, 22, 23, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 45, 46, 50, 51, 60, 61, 80,
                   100, 110, 120, 130, 101, 150, 151, 104, 105, 106, 107, 108, 109, 201, 111, 112, 113, 114})
    EXPECT_EQ(mopIsFourthAxis(type), 0) << type;
  for (int type : {0, 4, 200, -1, 115, 152}) EXPECT_EQ(mopIsFourthAxis(type), -1) << type;
}

}  // namespace

namespace {

// Region links for tests: nodes pointing to (fake) curves the model would hold.
struct Regions {
  // The links point into this vector, so it is sized once and must not grow afterwards.
  std::vector<TraceListNode> nodes;
  // Closes the nodes into a ring. Adding n before the modulo keeps the index from going negative:
  // with n = 3, node 0 gets 2 as its predecessor. A single node links to itself in both
  // directions.
  explicit Regions(int n) : nodes(size_t(n)) {
    for (int i = 0; i < n; ++i) {
      // Distinct made-up addresses, 0x1000, 0x1010 and so on. Code that followed one of them would
      // crash, so only operations that merely pass curves along can be tested with them.
      nodes[size_t(i)].trace = reinterpret_cast<Trace *>(uintptr_t(0x1000 + 16 * i));
      nodes[size_t(i)].next = &nodes[size_t((i + 1) % n)];
      nodes[size_t(i)].prev = &nodes[size_t((i + n - 1) % n)];
    }
  }
  // Null stands for an operation without regions.
  const TraceListNode *first() const { return nodes.empty() ? nullptr : &nodes[0]; }
};

// Collects the curves in ring order. An operation without a regions block and one with an emptied
// list both give an empty vector.
std::vector<Trace *> curvesOf(const Mop *m) {
  std::vector<Trace *> out;
  if (!m->regions || !m->regions->links) return out;
  const auto *first = static_cast<const TraceListNode *>(m->regions->links);
  const TraceListNode *n = first;
  do {
    out.push_back(n->trace);
    n = n->next;
  } while (n != first);
  return out;
}

// The reference is a plain member and only the TurnTool is allocated, so ttoolFree is all the
// cleanup needed. Operations refer to this tool without owning it: a source and its copy share it,
// and both are freed.
struct TurnToolRef {
  TurnTool *tool = nullptr;
  ToolRef ref{};
  TurnToolRef() {
    EXPECT_EQ(ttoolCreate("T1", 0.04, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &tool), ST_OK);
    ref.kind = TOOL_KIND_TURN;
    ref.tool = tool;
  }
  ~TurnToolRef() { ttoolFree(&tool); }
};

// Frees the operation even when a failed ASSERT leaves the test early. Tests hand &mop to the
// create and update calls, so it holds whatever those calls put there.
struct MopGuard {
  Mop *mop = nullptr;
  ~MopGuard() { mopFree(&mop); }
};

// A turning operation with a toolpath, up to date.
int makeTurn(ToolRef *tool, const TraceListNode *regions, Mop **out) {
  // The values differ from block to block, for instance modes 1, 2 and 3 for the three clearances,
  // so a test can tell whether each one landed in its own place.
  TurnCutParams cut{};
  cut.approachType = 1;
  cut.tolerance = 0.001;
  TurnEngRetParams engRet{};
  engRet.skimClearance = 0.1;
  ClearancePlane od{}, id{}, face{};
  od.mode = 1;
  id.mode = 2;
  face.mode = 3;
  // The stamp stays 0, which lets a test see that creation leaves the stamp of the feeds alone.
  MopFeeds feeds{};
  feeds.cutFeed = 12;
  ClsList *cls = nullptr;
  clsCreate(&cls);
  // Gives the toolpath a motion start, which clsFindMotionStart looks for after an update.
  clsAddPostWord("MOTION", "START", cls);
  const int st = mopCreateTurn(MOP_TURN_ROUGHING, "Rough OD", tool, &cut, &engRet, &od, &id, &face, &feeds, regions,
                               cls, out);
  // The operation has its own copy of the toolpath, so the list passed in remains the caller's to
  // free.
  clsFree(&cls);
  return st;
}

// Covers the known type numbers class by class, then numbers in the gaps between them. The fourth
// axis types 102 and 103 count as milling, and 111 to 114 form a class apart from both turning and
// drilling.
TEST(MopClass, TypesMapToTheirClasses) {
  const int milling[] = {1, 2, 3, 10, 11, 20, 21, 22, 23, 30, 31, 32, 33, 34, 35,
                         36, 37, 38, 40, 45, 46, 50, 51, 60, 61, 80, 102, 103};
  for (int t : milling) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_MILLING) << t;
  for (int t : {100, 110, 120, 130}) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_DRILLING) << t;
  for (int t : {101, 150, 151}) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_SETUP) << t;
  for (int t : {104, 105, 106, 107, 108, 109, 201}) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_TURNING) << t;
  for (int t : {111, 112, 113, 114}) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_TURN_DRILLING) << t;
  for (int t : {0, 4, 39, 115, 200, -1}) EXPECT_EQ(mopGetClassOfType(t), MOP_CLASS_UNKNOWN) << t;
  EXPECT_EQ(mopGetClass(nullptr), MOP_CLASS_UNKNOWN);
}

TEST(MopCreate, TurningOperationGetsItsBlocksCopiesAndOneStamp) {
  TurnToolRef tool;
  Regions regions(3);
  MopGuard g;
  ASSERT_EQ(makeTurn(&tool.ref, regions.first(), &g.mop), ST_OK);
  const Mop *m = g.mop;
  EXPECT_STREQ(m->name, "Rough OD");
  EXPECT_EQ(m->tool, &tool.ref);
  ASSERT_NE(m->turnParams, nullptr);
  ASSERT_NE(m->turnClearance, nullptr);
  ASSERT_NE(m->feeds, nullptr);
  ASSERT_NE(m->snapshot, nullptr);
  ASSERT_NE(m->cls, nullptr);
  // Blocks that belong to other classes stay null, so code has to look at the class before it uses
  // one.
  EXPECT_EQ(m->millParams, nullptr);
  EXPECT_EQ(m->holeCycle, nullptr);
  EXPECT_EQ(m->clearance, nullptr);
  EXPECT_EQ(m->rotateTable, nullptr);
  EXPECT_EQ(m->frame, nullptr);
  EXPECT_EQ(m->turnParams->cut.approachType, 1);
  // Exact comparison is fine for 0.1 because the value is copied, not computed.
  EXPECT_EQ(m->turnParams->engRet.skimClearance, 0.1);
  EXPECT_EQ(m->turnClearance->outer.mode, 1);
  EXPECT_EQ(m->turnClearance->inner.mode, 2);
  EXPECT_EQ(m->turnClearance->face.mode, 3);
  EXPECT_EQ(m->feeds->cutFeed, 12.0);
  // One stamp for the operation and its inputs means that none is newer, so no change is reported
  // below.
  for (int s : {m->toolStamp, m->turnParams->cut.stamp, m->turnParams->engRet.stamp, m->turnClearance->outer.stamp,
                m->turnClearance->inner.stamp, m->turnClearance->face.stamp, m->regions->stamp, m->cls->stamp})
    EXPECT_EQ(s, m->stamp);
  EXPECT_EQ(m->feeds->stamp, 0) << "feeds keep the stamp they came with";
  // The operation has the same curves in the same order.
  EXPECT_EQ(curvesOf(m), (std::vector<Trace *>{regions.nodes[0].trace, regions.nodes[1].trace, regions.nodes[2].trace}));
  EXPECT_EQ(mopGetChangedInputs(m), 0);
  EXPECT_EQ(mopGetNewestInputStamp(m), m->stamp);
}

// Null sources still give the blocks of the class, so these can be used without a check once the
// class is known. Tool and toolpath may be missing, and both then count as changed.
TEST(MopCreate, EveryClassGetsOnlyItsBlocks) {
  MopGuard mill, drill, table, frame, turnDrill;
  MillCutParams cut{};
  // One marked entry shows that the contents of the caller's block arrive in the operation.
  cut.body[0] = 7;
  ASSERT_EQ(mopCreateMill(35, "Profile", nullptr, &cut, nullptr, nullptr, nullptr, nullptr, nullptr, &mill.mop), ST_OK);
  ASSERT_NE(mill.mop->millParams, nullptr);
  EXPECT_EQ(mill.mop->millParams->cut.body[0], 7);
  EXPECT_NE(mill.mop->clearance, nullptr);
  EXPECT_EQ(mill.mop->cls, nullptr);
  EXPECT_EQ(mopGetChangedInputs(mill.mop), MOP_CHANGED_TOOL | MOP_CHANGED_TOOLPATH);

  HoleCycleParams cycle{};
  cycle.cycleKind = 100;
  ASSERT_EQ(mopCreateDrill(100, "Drill", nullptr, &cycle, nullptr, nullptr, nullptr, nullptr, nullptr, &drill.mop),
            ST_OK);
  EXPECT_EQ(drill.mop->holeCycle->cycleKind, 100);
  EXPECT_NE(drill.mop->holeEngRet, nullptr);
  // Turn drilling, type 111, uses the hole blocks of drilling, and a null cycle still gives it
  // one.
  ASSERT_EQ(mopCreateDrill(111, "Turn drill", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &turnDrill.mop),
            ST_OK);
  EXPECT_NE(turnDrill.mop->holeCycle, nullptr);

  RotateTableParams rot{0, 1, 30.0};
  ASSERT_EQ(mopCreateRotateTable(101, "Rotate", &rot, nullptr, &table.mop), ST_OK);
  EXPECT_EQ(table.mop->rotateTable->angle, 30.0);
  EXPECT_EQ(table.mop->rotateTable->stamp, table.mop->stamp);
  EXPECT_EQ(table.mop->feeds, nullptr);
  EXPECT_EQ(table.mop->regions, nullptr);
  // A missing tool is not reported for a table rotation, only the missing toolpath.
  EXPECT_EQ(mopGetChangedInputs(table.mop), MOP_CHANGED_TOOLPATH) << "type 101 without a toolpath";

  // The members are the origin followed by the X, Y and Z axes.
  const PlaneFrame f{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(mopCreateCoordSystem(150, "MCS", &f, &frame.mop), ST_OK);
  EXPECT_EQ(frame.mop->frame->origin.z, 3.0);
  EXPECT_EQ(frame.mop->toolStamp, 0);
  EXPECT_EQ(mopGetChangedInputs(frame.mop), 0) << "a coordinate system never reports a change";
  EXPECT_EQ(mopGetNewestInputStamp(frame.mop), frame.mop->stamp);

  Mop *none = nullptr;
  // There is nowhere to put the result, so the call is refused.
  EXPECT_EQ(mopCreateMill(35, "x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ST_BAD_ARGS);
  EXPECT_EQ(none, nullptr);
}

// Each case changes one input of a fresh operation and expects exactly one bit, or none. The
// toolpath differs from the other inputs: it must carry the operation's own stamp, so an older one
// counts as changed too, while an older clearance block does not. Touching the inner or the face
// clearance alone shows that these planes are looked at separately although they share a bit.
TEST(MopChanges, EachInputSetsItsBit) {
  struct Case {
    const char *what;
    void (*touch)(Mop *, int stamp);
    int bits;
  } cases[] = {
      {"tool record", [](Mop *m, int s) { static_cast<TurnTool *>(m->tool->tool)->stamp = s; }, MOP_CHANGED_TOOL},
      {"tool binding", [](Mop *m, int s) { m->toolStamp = s; }, MOP_CHANGED_TOOL},
      {"no tool", [](Mop *m, int) { m->tool = nullptr; }, MOP_CHANGED_TOOL},
      {"cut", [](Mop *m, int s) { m->turnParams->cut.stamp = s; }, MOP_CHANGED_CUT},
      {"entry/exit", [](Mop *m, int s) { m->turnParams->engRet.stamp = s; }, MOP_CHANGED_ENGRET},
      {"inner clearance only", [](Mop *m, int s) { m->turnClearance->inner.stamp = s; }, MOP_CHANGED_CLEARANCE},
      {"face clearance", [](Mop *m, int s) { m->turnClearance->face.stamp = s; }, MOP_CHANGED_CLEARANCE},
      {"feeds", [](Mop *m, int s) { m->feeds->stamp = s; }, MOP_CHANGED_FEEDS},
      {"regions", [](Mop *m, int s) { m->regions->stamp = s; }, MOP_CHANGED_REGIONS},
      {"toolpath restamped", [](Mop *m, int s) { m->cls->stamp = s; }, MOP_CHANGED_TOOLPATH},
      {"toolpath older", [](Mop *m, int) { m->cls->stamp = m->stamp - 1; }, MOP_CHANGED_TOOLPATH},
      {"toolpath gone", [](Mop *m, int) { clsFree(&m->cls); }, MOP_CHANGED_TOOLPATH},
      {"older blocks", [](Mop *m, int) { m->turnClearance->outer.stamp = m->stamp - 5; }, 0},
  };
  for (const Case &c : cases) {
    TurnToolRef tool;
    Regions regions(1);
    MopGuard g;
    ASSERT_EQ(makeTurn(&tool.ref, regions.first(), &g.mop), ST_OK);
    // Drawn after the operation was made, so it is later than each stamp the operation holds.
    c.touch(g.mop, TRINextStamp());
    EXPECT_EQ(mopGetChangedInputs(g.mop), c.bits) << c.what;
    // The check on the newest stamp is limited to inputs that carry a later stamp themselves. A
    // new binding, a missing tool and changes of the toolpath alone are left out.
    const bool bindingOnly = std::string(c.what) == "tool binding" || std::string(c.what) == "no tool";
    if ((c.bits & ~MOP_CHANGED_TOOLPATH) && !bindingOnly) {
      EXPECT_GT(mopGetNewestInputStamp(g.mop), g.mop->stamp) << c.what;
    }
  }
  EXPECT_EQ(mopGetChangedInputs(nullptr), 0);
}

TEST(MopChanges, MillingAndDrillingBlocksMapToTheSameBits) {
  MopGuard mill, drill;
  ASSERT_EQ(mopCreateMill(1, "m", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &mill.mop), ST_OK);
  ASSERT_EQ(mopCreateDrill(100, "d", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &drill.mop),
            ST_OK);
  // Both operations were made without tool and toolpath, so these two bits are set throughout and
  // the others add to them.
  const int base = MOP_CHANGED_TOOL | MOP_CHANGED_TOOLPATH;
  const int s = TRINextStamp();
  mill.mop->millParams->engRet.stamp = s;
  mill.mop->clearance->stamp = s;
  EXPECT_EQ(mopGetChangedInputs(mill.mop), base | MOP_CHANGED_ENGRET | MOP_CHANGED_CLEARANCE);
  mill.mop->millParams->cut.stamp = s;
  EXPECT_EQ(mopGetChangedInputs(mill.mop), base | MOP_CHANGED_CUT | MOP_CHANGED_ENGRET | MOP_CHANGED_CLEARANCE);
  // The hole cycle plays the part of the cutting parameters and reports as MOP_CHANGED_CUT.
  drill.mop->holeCycle->stamp = s;
  drill.mop->feeds->stamp = s;
  EXPECT_EQ(mopGetChangedInputs(drill.mop), base | MOP_CHANGED_CUT | MOP_CHANGED_FEEDS);
  drill.mop->holeEngRet->stamp = s;
  EXPECT_EQ(mopGetChangedInputs(drill.mop), base | MOP_CHANGED_CUT | MOP_CHANGED_ENGRET | MOP_CHANGED_FEEDS);
}

// Null means different things to an update: a null parameter source keeps the block as it is,
// while null regions empty the list. Blocks get the operation's new stamp even when their contents
// are kept.
TEST(MopUpdate, RegionListsAndStamps) {
  TurnToolRef tool;
  Regions regions(2), other(3);
  MopGuard g;
  ASSERT_EQ(makeTurn(&tool.ref, regions.first(), &g.mop), ST_OK);
  Mop *m = g.mop;
  // Remembered to show that passing an operation its own region list neither rebuilds the links
  // nor restamps the block.
  const void *ownHead = m->regions->links;
  const int regionStamp = m->regions->stamp;
  TurnCutParams cut{};
  cut.zigZag = 1;
  // The type changes from roughing to 105 within the turning class. The name is passed but not
  // taken over, and without a toolpath the operation reports exactly that change.
  ASSERT_EQ(mopUpdateTurn(105, "ignored", &tool.ref, &cut, nullptr, nullptr, nullptr, nullptr, nullptr,
                          static_cast<const TraceListNode *>(m->regions->links), nullptr, &g.mop),
            ST_OK);
  EXPECT_EQ(m->regions->links, ownHead) << "own list: links kept";
  EXPECT_EQ(m->type, 105);
  EXPECT_STREQ(m->name, "Rough OD");
  EXPECT_EQ(m->turnParams->cut.zigZag, 1);
  EXPECT_EQ(m->turnParams->engRet.skimClearance, 0.1) << "a null source keeps the block";
  EXPECT_EQ(m->feeds->stamp, m->stamp);
  EXPECT_EQ(m->turnClearance->inner.stamp, m->stamp);
  EXPECT_EQ(m->regions->stamp, regionStamp);
  EXPECT_EQ(mopGetChangedInputs(m), MOP_CHANGED_TOOLPATH);

  // A foreign list replaces the old links.
  ASSERT_EQ(mopUpdateTurn(104, nullptr, &tool.ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          other.first(), nullptr, &g.mop),
            ST_OK);
  EXPECT_EQ(curvesOf(m), (std::vector<Trace *>{other.nodes[0].trace, other.nodes[1].trace, other.nodes[2].trace}));
  ASSERT_EQ(mopUpdateTurn(104, nullptr, &tool.ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &g.mop),
            ST_OK);
  EXPECT_TRUE(curvesOf(m).empty());

  // With a new toolpath the operation is up to date again and reports no change.
  ClsList *cls = nullptr;
  clsCreate(&cls);
  clsAddPostWord("MOTION", "START", cls);
  ASSERT_EQ(mopUpdateTurn(104, nullptr, &tool.ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          cls, &g.mop),
            ST_OK);
  EXPECT_EQ(mopGetChangedInputs(m), 0);
  // Its own list handed back is kept, not emptied by copying onto itself.
  ASSERT_EQ(mopUpdateTurn(104, nullptr, &tool.ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          m->cls, &g.mop),
            ST_OK);
  EXPECT_NE(clsFindMotionStart(m->cls), nullptr);
  clsFree(&cls);

  // The operation's class has to match the update call. After the refusal the guard still holds
  // the operation.
  EXPECT_EQ(mopUpdateMill(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &g.mop),
            ST_BAD_ARGS)
      << "a turning operation is not updated as a milling one";
}

// With a null operation the update call creates one. With an existing one it takes over the new
// data, draws a later stamp and drops the snapshot, because a simulated stock no longer fits the
// changed operation.
TEST(MopUpdate, UpdateCreatesWhenThereIsNoOperationAndGivesANewEmptySnapshot) {
  MopGuard g;
  ASSERT_EQ(mopUpdateCoordSystem(150, "MCS", nullptr, &g.mop), ST_OK);
  ASSERT_NE(g.mop, nullptr);
  EXPECT_NE(g.mop->frame, nullptr);

  // A real file is needed here, since the test checks that the update removes it from disk.
  char path[] = "/tmp/mopsnapXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::strcpy(g.mop->snapshot->filePath, path);
  // Any non-null owner will do for this test; the address must not be followed.
  g.mop->snapshot->owner = reinterpret_cast<Stock *>(0x10);
  g.mop->snapshot->stamp = TRINextStamp();
  EXPECT_EQ(mopHasSnapshot(g.mop), 1);
  const PlaneFrame f{{5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int before = g.mop->stamp;
  ASSERT_EQ(mopUpdateCoordSystem(150, nullptr, &f, &g.mop), ST_OK);
  EXPECT_EQ(g.mop->frame->origin.x, 5.0);
  EXPECT_GT(g.mop->stamp, before);
  EXPECT_EQ(mopHasSnapshot(g.mop), 0);
  EXPECT_NE(access(path, F_OK), 0) << "the simulated stock of the old state is gone";
}

// A copy is separate from its source except for the tool and the curves, which both share. The
// name goes along; notes, part name, output path and post name start out empty.
TEST(MopCopy, KeepsStampsNameAndChangesButNotTheTexts) {
  TurnToolRef tool;
  Regions regions(2);
  MopGuard src, copy;
  ASSERT_EQ(makeTurn(&tool.ref, regions.first(), &src.mop), ST_OK);
  std::strcpy(src.mop->notes, "notes");
  std::strcpy(src.mop->partName, "part");
  std::strcpy(src.mop->outputPath, "/out");
  std::strcpy(src.mop->postName, "post");
  // Leaves the source with a pending change. The copy has to report the same one, so its blocks
  // must keep their stamps and not get fresh ones.
  src.mop->feeds->stamp = TRINextStamp();
  ASSERT_EQ(mopCopy(src.mop, &copy.mop), ST_OK);
  const Mop *c = copy.mop;
  EXPECT_STREQ(c->name, "Rough OD");
  EXPECT_STREQ(c->notes, "");
  EXPECT_STREQ(c->partName, "");
  EXPECT_STREQ(c->outputPath, "");
  EXPECT_STREQ(c->postName, "");
  EXPECT_EQ(c->stamp, src.mop->stamp);
  EXPECT_EQ(c->toolStamp, src.mop->toolStamp);
  EXPECT_EQ(c->tool, src.mop->tool);
  EXPECT_NE(c->turnParams, src.mop->turnParams);
  EXPECT_NE(c->cls, src.mop->cls);
  EXPECT_EQ(c->clearance, nullptr);
  EXPECT_EQ(mopGetChangedInputs(c), mopGetChangedInputs(src.mop));
  EXPECT_EQ(mopGetChangedInputs(c), MOP_CHANGED_FEEDS);
  EXPECT_EQ(curvesOf(c), curvesOf(src.mop));
  // The curves are the same but the link nodes are the copy's own.
  EXPECT_NE(c->regions->links, src.mop->regions->links);
  // Freeing the source first shows that the copy's links do not depend on it.
  mopFree(&src.mop);
  EXPECT_EQ(curvesOf(c).size(), 2u);
  Mop *none = nullptr;
  EXPECT_EQ(mopCopy(nullptr, &none), ST_BAD_ARGS);
  // Both a null address and the address of a null pointer are accepted, which MopGuard relies on
  // when nothing was created.
  EXPECT_EQ(mopFree(nullptr), ST_OK);
  EXPECT_EQ(mopFree(&none), ST_OK);
}

// A rotation straight from mopCreateRotateTable has no feeds or regions, but its copy does, so a
// copy is not block for block the same as its source.
TEST(MopCopy, SetUpCopiesGetClearanceFeedsAndRegions) {
  MopGuard src, copy;
  RotateTableParams rot{0, 0, 45};
  ASSERT_EQ(mopCreateRotateTable(101, "Rotate", &rot, nullptr, &src.mop), ST_OK);
  ASSERT_EQ(mopCopy(src.mop, &copy.mop), ST_OK);
  EXPECT_NE(copy.mop->clearance, nullptr);
  EXPECT_NE(copy.mop->feeds, nullptr);
  EXPECT_NE(copy.mop->regions, nullptr);
  EXPECT_EQ(copy.mop->rotateTable->angle, 45.0);
}

TEST(MopRegions, SetRegionsLinksTheSameCurvesAndRestamps) {
  MopGuard g;
  Regions regions(2);
  ASSERT_EQ(mopCreateMill(1, "m", nullptr, nullptr, nullptr, nullptr, nullptr, regions.first(), nullptr, &g.mop),
            ST_OK);
  const int before = g.mop->regions->stamp;
  // The source is the very list being replaced, so the curves have to be taken from it before the
  // old links go. Unlike an update with the same list, this call does restamp the block.
  ASSERT_EQ(mopSetRegions(g.mop, static_cast<const TraceListNode *>(g.mop->regions->links)), ST_OK);
  EXPECT_EQ(curvesOf(g.mop), (std::vector<Trace *>{regions.nodes[0].trace, regions.nodes[1].trace}));
  EXPECT_GT(g.mop->regions->stamp, before);
  ASSERT_EQ(mopSetRegions(g.mop, nullptr), ST_OK);
  EXPECT_TRUE(curvesOf(g.mop).empty());
}

// The newest stamp of a list is the latest one found in its operations and their inputs, or -1 for
// an empty or null list.
TEST(MopList, NewestStampAndRestamp) {
  MopList *list = nullptr;
  ASSERT_EQ(mopListCreate(&list), ST_OK);
  EXPECT_EQ(mopListGetNewestStamp(list), -1);
  EXPECT_EQ(mopListGetNewestStamp(nullptr), -1);
  Mop *a = nullptr, *b = nullptr;
  ASSERT_EQ(mopCreateMill(1, "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &a), ST_OK);
  ASSERT_EQ(mopCreateDrill(100, "b", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &b), ST_OK);
  // No MopGuard holds these two operations: they are handed to the list and left to mopListFree.
  ASSERT_EQ(mopListAppend(a, list), ST_OK);
  ASSERT_EQ(mopListAppend(b, list), ST_OK);
  // Well ahead of the counter, so it is the highest stamp in the list and must be the one
  // returned.
  const int late = TRINextStamp() + 100;
  a->feeds->stamp = late;
  EXPECT_EQ(mopListGetNewestStamp(list), late);
  ASSERT_EQ(mopListRestamp(list), ST_OK);
  EXPECT_EQ(a->feeds->stamp, a->stamp);
  // Restamping brings the feeds in line with the operation, but the hole cycle stays older, which
  // does not count as a change.
  EXPECT_EQ(b->holeCycle->stamp < b->stamp, true) << "hole blocks keep their stamps";
  // The operations are restamped in list order, so the last one has the latest stamp.
  EXPECT_EQ(mopListGetNewestStamp(list), b->stamp);
  EXPECT_EQ(mopListFree(&list), ST_OK);
  EXPECT_EQ(list, nullptr);
}

TEST(MopSnapshot, StaleUnlessTheSnapshotIsNewerThanOperationAndToolpath) {
  TurnToolRef tool;
  MopGuard g;
  ASSERT_EQ(makeTurn(&tool.ref, nullptr, &g.mop), ST_OK);
  EXPECT_EQ(mopHasSnapshot(g.mop), 0);
  // Without a snapshot the answer is stale, so a caller need not ask mopHasSnapshot first.
  EXPECT_EQ(mopIsSnapshotStale(g.mop), 1);
  char path[] = "/tmp/mopsnapXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::strcpy(g.mop->snapshot->filePath, path);
  g.mop->snapshot->owner = reinterpret_cast<Stock *>(0x10);
  // An equal stamp is enough: the snapshot is current as long as neither the operation nor its
  // toolpath is later.
  g.mop->snapshot->stamp = g.mop->stamp;
  EXPECT_EQ(mopHasSnapshot(g.mop), 1);
  EXPECT_EQ(mopIsSnapshotStale(g.mop), 0);
  // Only the toolpath moves on, and that alone makes the snapshot stale until it gets a later
  // stamp itself.
  g.mop->cls->stamp = TRINextStamp();
  EXPECT_EQ(mopIsSnapshotStale(g.mop), 1);
  g.mop->snapshot->stamp = TRINextStamp();
  EXPECT_EQ(mopIsSnapshotStale(g.mop), 0);
  // Taken out for one check and put back, so that the guard frees it with the operation.
  ClsList *gone = g.mop->cls;
  g.mop->cls = nullptr;
  EXPECT_EQ(mopIsSnapshotStale(g.mop), 1);
  g.mop->cls = gone;
}

TEST(MopSetupFrame, CoordinateSystemsAndTableRotation) {
  MopGuard mcs, table, turn;
  const PlaneFrame f{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  ASSERT_EQ(mopCreateCoordSystem(151, "zero", &f, &mcs.mop), ST_OK);
  PlaneFrame out{};
  // A coordinate system brings its own frame, so no machine is needed.
  ASSERT_EQ(mopGetSetupFrame(nullptr, mcs.mop, &out), ST_OK);
  EXPECT_EQ(out.origin.y, 2.0);
  EXPECT_EQ(out.yAxis.x, -1.0);

  MachineDef *machine = nullptr;
  ASSERT_EQ(MachineCreate(0, &machine), ST_OK);
  // The table turns about an X axis through (0, 0, 2). The centre lies off the origin, so the
  // frame's origin has to move as well.
  machine->rotaryAxisA = {1, 0, 0};
  machine->rotaryCentreA = {0, 0, 2};
  RotateTableParams rot{0, 0, 90};
  ASSERT_EQ(mopCreateRotateTable(101, "rot", &rot, nullptr, &table.mop), ST_OK);
  ASSERT_EQ(mopGetSetupFrame(machine, table.mop, &out), ST_OK);
  Matrix3 r;
  bsRotationMatrix(std::cos(M_PI / 2), std::sin(M_PI / 2), &machine->rotaryAxisA, &r);
  // The Y axis of the frame is row 1 of the rotation matrix, so the rows are the axes and the
  // transposed matrix takes frame coordinates back to the machine.
  EXPECT_NEAR(out.yAxis.y, r.m[1][1], 1e-15);
  EXPECT_NEAR(out.yAxis.z, r.m[1][2], 1e-15);
  // The rotary centre stays where it is: origin + R^T c = c.
  const double cx = out.origin.x + r.m[0][0] * 0 + r.m[1][0] * 0 + r.m[2][0] * 2;
  // After a quarter turn about X, m[2][2] is 0 up to rounding, so the frame's own origin must
  // already lie at Z 2.
  const double cz = out.origin.z + r.m[0][2] * 0 + r.m[1][2] * 0 + r.m[2][2] * 2;
  EXPECT_NEAR(cx, 0.0, 1e-12);
  EXPECT_NEAR(cz, 2.0, 1e-12);
  table.mop->rotateTable->direction = 1;   // the other way round
  PlaneFrame back{};
  ASSERT_EQ(mopGetSetupFrame(machine, table.mop, &back), ST_OK);
  // Turning the other way changes the sign of the sine, and with it the Z part of the Y axis.
  EXPECT_NEAR(back.yAxis.z, -out.yAxis.z, 1e-12);

  TurnToolRef tool;
  ASSERT_EQ(makeTurn(&tool.ref, nullptr, &turn.mop), ST_OK);
  // A turning operation defines no set-up frame.
  EXPECT_EQ(mopGetSetupFrame(machine, turn.mop, &out), ST_BAD_ARGS);
  MachineFree(&machine);
}

// Stands in for the host and notes each drawing call as text, so that a test can compare colours,
// points and order in one go.
class RecordingHost : public HostServices {
public:
  std::vector<std::string> calls;
  void feedbackLine(int color, const Point3 *a, const Point3 *b) override {
    calls.push_back("line " + std::to_string(color) + " " + pt(a) + " " + pt(b));
  }
  void feedbackMarker(int color, const Point3 *at) override {
    calls.push_back("marker " + std::to_string(color) + " " + pt(at));
  }
  static std::string pt(const Point3 *p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g,%g,%g)", p->x, p->y, p->z);
    return buf;
  }
};

// The boundary is drawn only for an operation with regions whose containment is switched on.
// Roughing gets two corner markers and a closed rectangle, finishing only the markers.
TEST(MopDraw, TurnContainmentMarkersAndRoughingRectangle) {
  TurnToolRef tool;
  Regions regions(1);
  MopGuard g;
  ASSERT_EQ(makeTurn(&tool.ref, regions.first(), &g.mop), ST_OK);
  TurnCutParams &cut = g.mop->turnParams->cut;
  // Drawn in the plane Y = 0 as (X, 0, Z): the first corner becomes (10,0,-5) and the second
  // (20,0,-1). The rectangle runs from the first corner along Z, then along X, and back the same
  // way round.
  cut.containZ1 = -5;
  cut.containX1 = 10;
  cut.containZ2 = -1;
  cut.containX2 = 20;
  RecordingHost host;
  hostInstall(&host);
  mopDrawTurnBoundary(g.mop);
  EXPECT_TRUE(host.calls.empty()) << "containment not in use";
  cut.useContainment = 1;
  mopDrawTurnBoundary(g.mop);
  EXPECT_EQ(host.calls, (std::vector<std::string>{
                            "marker 2 (10,0,-5)", "marker 0 (20,0,-1)", "line -1 (10,0,-5) (10,0,-1)",
                            "line -1 (10,0,-1) (20,0,-1)", "line -1 (20,0,-1) (20,0,-5)",
                            "line -1 (20,0,-5) (10,0,-5)"}));
  host.calls.clear();
  g.mop->type = MOP_TURN_FINISHING;
  mopDrawTurnBoundary(g.mop);
  EXPECT_EQ(host.calls.size(), 2u);
  host.calls.clear();
  mopSetRegions(g.mop, nullptr);
  mopDrawTurnBoundary(g.mop);
  EXPECT_TRUE(host.calls.empty()) << "no regions";
  mopDrawTurnBoundary(nullptr);
  // The installed host is a local object, so it has to be taken out before it goes out of scope.
  hostInstall(nullptr);
}

// Returns 1 and copies the text before the character when it is found. Otherwise it returns 0 and
// leaves the destination untouched, which is why "keep" survives the first call.
TEST(MopText, CopyUntilCharIsBoundedAndLeavesTheDestinationWithoutTheCharacter) {
  char dst[8] = "keep";
  EXPECT_EQ(mopCopyUntilChar("abc", ',', dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "keep");
  EXPECT_EQ(mopCopyUntilChar("ab,cd,e", ',', dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "ab");
  // The buffer has 8 bytes, so 7 characters and the terminator fit. Cutting the text still counts
  // as success.
  EXPECT_EQ(mopCopyUntilChar("0123456789012,x", ',', dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "0123456");
  EXPECT_EQ(mopCopyUntilChar(",x", ',', dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "");
  // With a size of 0 there is no room even for the terminator, so nothing is copied.
  EXPECT_EQ(mopCopyUntilChar("a,b", ',', dst, 0), 0);
  EXPECT_EQ(mopCopyUntilChar(nullptr, ',', dst, sizeof dst), 0);
}

// Only the run of CR and LF at the end goes, in whatever mixture; line breaks inside the text
// stay.
TEST(MopText, StripNewlineAndToUpper) {
  struct Case {
    const char *in, *out;
  } strip[] = {{"abc\r\n", "abc"}, {"abc\n\r\n\r", "abc"}, {"a\rb\nc", "a\rb\nc"}, {"", ""}, {"\r\n", ""}};
  for (const Case &c : strip) {
    std::string s = c.in;
    mopStripNewline(s.data());
    // The text is shortened in place by an earlier terminator while the string keeps its old
    // length, so the comparison goes through c_str().
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
  }
  // Bytes above 0x7F must pass through unchanged. Where char is signed they are negative, which
  // toupper does not accept without a cast.
  char text[] = "goto/1.5,x\xe9y\xff";
  mopToUpper(text);
  EXPECT_STREQ(text, "GOTO/1.5,X\xe9Y\xff");
  mopStripNewline(nullptr);
  mopToUpper(nullptr);
}

}  // namespace
