/*
 * Builds small machining jobs in memory, runs the CL and CAMM-GL writers over them, and checks the
 * text byte for byte against golden files or against expected fragments. Job holds the operations
 * and owns what they use. addDrilling and drillingJob fill it, and the result goes either through
 * a mopSave call into a TempDir, to be read back with slurp, or through a mopWrite call into the
 * memory stream of captured. The numbers in drillingJob feed both golden files as well as the
 * post-processor test, so changing one of them means changing the expectations in several tests.
 */
#include "machining/mop_output.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/geom.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/clsfile.h"
#include "machining/mop.h"
#include "trace/trace_arc.h"
#include "support/tmpdir.h"

namespace {

namespace fs = std::filesystem;

// SPINDARA_TEST_DATA comes from the build; the golden files lie in its cls folder.
const std::string kData = std::string(SPINDARA_TEST_DATA) + "/cls/";

// Binary mode keeps line ends as they are on disk, so comparisons are byte for byte. A file that
// cannot be opened reads as an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a writer on a memory stream and returns what it wrote. Without a status pointer the writer
// is expected to return ST_OK; with one the caller gets the status and judges it.
std::string captured(const std::function<int(FILE *)> &write, int *status = nullptr) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&buffer, &size);
  const int st = write(file);
  // The close has to come before the read: open_memstream brings buffer and size up to date only
  // on a flush or close.
  std::fclose(file);
  std::string text(buffer, size);
  // After the close the stream's buffer belongs to the caller and is released with free.
  std::free(buffer);
  if (status) *status = st;
  else EXPECT_EQ(st, ST_OK);
  return text;
}

Point3 P(double x, double y, double z) { return Point3{x, y, z}; }

using testsupport::TempDir;

// Operations in machining order, owning what they use.
struct Job {
  // A ring whose elements are Mop pointers; used points to its first node and is null while the
  // ring is empty.
  MopList *ops = nullptr;
  // Held through unique_ptr so that a MopFeeds keeps its address when the vector grows, since
  // operations store the raw pointer.
  std::vector<std::unique_ptr<MopFeeds>> feeds;
  // Released after the operations that refer to them. Several operations may share one entry.
  std::vector<ToolRef *> tools;
  MachineDef machine{};

  Job() {
    EXPECT_EQ(mopListCreate(&ops), ST_OK);
    machine.toolChangePoint = P(0, 0, 200);
  }
  // Walks the ring once, then frees its nodes, then the tools. Deleting an operation leaves its
  // node intact, so node->next can still be read afterwards. The loop tests at the end because the
  // walk starts on the very node that also ends it.
  ~Job() {
    // The operations do not own their tools or feeds here.
    if (auto *first = static_cast<RingNode *>(ops->used)) {
      RingNode *node = first;
      do {
        Mop *op = *static_cast<Mop **>(node->data);
        clsFree(&op->cls);
        delete op;
        node = node->next;
      } while (node != first);
    }
    ringFree(&ops);
    for (ToolRef *&t : tools) ToolFree(&t);
  }
  // A copy would free the same operations, ring and tools a second time.
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  // Appends a zeroed operation, so blocks a test does not set, the toolpath among them, stay null.
  // Names too long for their fields are cut. The returned pointer is valid until the Job is
  // destroyed.
  Mop *add(const char *name, int type, ToolRef *tool = nullptr, const char *partName = "") {
    Mop *op = new Mop{};
    std::snprintf(op->name, sizeof op->name, "%s", name);
    std::snprintf(op->partName, sizeof op->partName, "%s", partName);
    op->type = type;
    op->tool = tool;
    // The element is the pointer, not the Mop behind it, which is why the destructor reads
    // node->data as Mop **.
    EXPECT_EQ(ringAppend(ops, &op), ST_OK);
    return op;
  }
  // Makes a drill and wraps it in a ToolRef that the Job frees. The number given here is the one
  // the NC program calls: 4 becomes T4 M06.
  ToolRef *drill(const char *name, double diameter, int number) {
    DrillTool *d = nullptr;
    EXPECT_EQ(DToolCreate(name, 0, diameter, 20, 60, 118, 0, 0, 0, 0, 0, &d), ST_OK);
    d->toolNumber = number;
    d->coolant = 1;
    std::strcpy(d->comments, "HSS jobber");
    ToolRef *ref = nullptr;
    EXPECT_EQ(ToolCreate(TOOL_KIND_DRILL, d, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
    tools.push_back(ref);
    return ref;
  }
  // Only the spindle speed varies between operations. The cut feed of 150 is what the CYCLE lines
  // show as IPM,150.000000.
  MopFeeds *newFeeds(double speed) {
    feeds.push_back(std::make_unique<MopFeeds>());
    MopFeeds *f = feeds.back().get();
    f->spindleSpeed = speed;
    f->maxSpindleSpeed = 8000;
    f->plungeFeed = 100, f->approachFeed = 500, f->engageFeed = 200, f->cutFeed = 150;
    f->retractFeed = 1000, f->departFeed = 900, f->transferFeed = 3000;
    return f;
  }
};

// A metric drilling operation over four holes, sorted zigzag in rows along X, clearance 10 above
// the part.
Mop *addDrilling(Job &job, ToolRef *tool, const char *name, int drillType, double dwell) {
  // The part name travels through the CL file into the head of the posted program, O1000
  // (BRACKET-7).
  Mop *op = job.add(name, MOP_DRILLING, tool, "BRACKET-7");
  op->feeds = job.newFeeds(1500);
  EXPECT_EQ(clsCreateForOperation(1, name, "Drill 6", tool, nullptr, nullptr, &op->cls), ST_OK);
  // Must start as null: the first bslistAppend sets the list head through its address.
  TraceList regions = nullptr;
  // Both rows are given with rising X. The zigzag sort reverses the second one, so the holes come
  // out as X 10, 30 at Y 10 and then X 20, 10 at Y 25.
  for (const Point3 &c : {P(10, 10, 0), P(30, 10, 0), P(10, 25, 0), P(20, 25, 0)}) {
    Trace *t = nullptr;
    const Point3 x = P(1, 0, 0), n = P(0, 0, 1);
    EXPECT_EQ(traceCreateCircle(&c, 3, &x, &n, &t), ST_OK);
    TraceListNode *node = nullptr;
    EXPECT_EQ(traceListCreateNode(t, &node), ST_OK);
    bslistAppend(node, &regions);
  }
  GeomSet *part = nullptr;
  EXPECT_EQ(geomCreate(1, 0, &part), ST_OK);
  // The top of the part is at Z 0; with a clearance of 10 above it, transfers and retracts run at
  // Z 10.
  part->box = BBox{0, 0, -20, 40, 35, 0};
  HoleCycleParams cycle{};
  cycle.cycleKind = MOP_DRILLING;
  // The depth goes into the CYCLE line as 12.000000. The GOTO of a hole stays at the hole's top, Z
  // 0.
  cycle.depth = 12;
  cycle.drillType = drillType;
  cycle.peckIncrement = 3;
  // The dwell is switched on only for a positive time. Peck drilling passes 0 and gets
  // DWELL,0.000000, spot drilling passes 0.5 and gets DWELL,0.500000.
  cycle.dwellMode = dwell > 0 ? 2 : 0;
  cycle.dwellTime = dwell;
  cycle.sortOn = 1;
  cycle.sortPattern = 0;
  HoleEngRetParams engRet{};
  engRet.approachDistance = 2;
  ClearancePlane clearance{};
  clearance.mode = 1;
  clearance.partDistance = 10;
  EXPECT_EQ(DPathDrill(part, nullptr, static_cast<DrillTool *>(tool->tool), op->feeds, &regions, &cycle, &engRet,
                       &clearance, op->cls),
            ST_OK);
  // The toolpath in op->cls is complete by now, so the circles and the part can go. The operation
  // itself keeps no regions.
  traceFreeList(&regions);
  geomFree(&part);
  return op;
}

// Two drilling operations with one drill: peck drilling, then spot drilling with a dwell.
void drillingJob(Job &job) {
  // Both operations share this one ToolRef, which is what lets the post-processor test expect a
  // single tool change.
  ToolRef *drill = job.drill("Drill 6", 6, 4);
  Mop *first = addDrilling(job, drill, "Peck drill", 2, 0);
  std::strcpy(first->notes, "Spot first\nthen drill through");
  addDrilling(job, drill, "Spot", 1, 0.5);
}

// Same extents as the part box in addDrilling.
const BBox kStockBox{0, 0, -20, 40, 35, 0};

// Checks the exact text first, then reads the file back and collects the moves and cycles, so a
// wrong golden file would still be caught by the second half.
TEST(MopWriteClsFile, DrillingJobEqualsItsGoldenFileAndReadsBack) {
  Job job;
  drillingJob(job);
  TempDir dir;
  const std::string path = dir.at("drill.cls");
  ASSERT_EQ(mopSaveClsFile(path.c_str(), &kStockBox, 1, 0, 0, &job.machine, 0, job.ops), ST_OK);
  EXPECT_EQ(slurp(path), slurp(kData + "drill.cls"));
  // The folder may hold nothing but the target; a temporary file left by the save would show up
  // here.
  EXPECT_EQ(dir.files(), std::vector<std::string>{"drill.cls"});

  ClsList *read = clsReadTextFile(path.c_str());
  ASSERT_NE(read, nullptr);
  std::vector<std::string> gotos, cycles;
  int feeds = 0;
  // The records form a ring, so the walk ends when it is back at the head.
  const auto *head = static_cast<const ClsRecord *>(read->records);
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      char text[64];
      std::snprintf(text, sizeof text, "%g,%g,%g", g->x, g->y, g->z);
      gotos.push_back(text);
    } else if (r->type == CLS_POST_WORD && std::strcmp(static_cast<const ClsPostWord *>(r->payload)->major, "CYCLE") == 0) {
      cycles.push_back(static_cast<const ClsPostWord *>(r->payload)->minor);
    } else if (r->type == CLS_FEDRAT) {
      ++feeds;
    }
    r = r->next;
  } while (r != head);
  // The texts were copied into strings during the walk, so the list can be freed before they are
  // compared.
  clsFree(&read);
  // Per operation: the transfer, then each hole and its retract, holes zigzag in rows.
  const std::vector<std::string> one = {"10,10,10", "10,10,0", "10,10,10", "30,10,0", "30,10,10",
                                        "20,25,0",  "20,25,10", "10,25,0", "10,25,10"};
  // Both operations drill the same four holes at the same clearance, so their moves are identical.
  std::vector<std::string> both = one;
  both.insert(both.end(), one.begin(), one.end());
  EXPECT_EQ(gotos, both);
  // Two operations with four holes each, and for each hole one line that starts the cycle and one
  // that switches it off: 2 * 4 * 2 = 16.
  EXPECT_EQ(cycles.size(), 16u);
  EXPECT_EQ(cycles[0], "DRILL,DEEP,12.000000,IPM,150.000000,CLEAR,2.000000,INCR,3.000000,DWELL,0.000000");
  EXPECT_EQ(cycles[1], "OFF");
  // Entries 0 to 7 belong to peck drilling, so 8 is the first of spot drilling, which has neither
  // DEEP nor INCR.
  EXPECT_EQ(cycles[8], "DRILL,12.000000,IPM,150.000000,CLEAR,2.000000,DWELL,0.500000");
  EXPECT_EQ(feeds, 2);   // one transfer feed line per operation
}

// A tool is loaded again only when it differs from that of the operation before. "two" shares its
// drill with "one", so its load is dropped; "four" has no tool, so "five" loads A once more
// although "one" already used it.
TEST(MopWriteClsFile, HeadLinesToolChangesAndTail) {
  Job job;
  ToolRef *a = job.drill("A", 6, 1);
  ToolRef *b = job.drill("B", 8, 2);
  const struct {
    const char *name;
    ToolRef *tool;
  } ops[] = {{"one", a}, {"two", a}, {"three", b}, {"four", nullptr}, {"five", a}};
  for (const auto &o : ops) {
    Mop *op = job.add(o.name, MOP_DRILLING, o.tool);
    EXPECT_EQ(clsCreate(&op->cls), ST_OK);
    // Each load carries the operation's name, which shows in the output whose load survived.
    clsAddPostWord("LOADTL", o.name, op->cls);
  }
  const std::string text = captured([&](FILE *f) {
    return mopWriteClsFile(f, nullptr, nullptr, 0, 1, 0, nullptr, 0, job.ops);
  });
  // Numbering on: no SEQNO line; no part name: no PARTNO; no box: the empty box's extremes.
  const std::string max = std::to_string(DBL_MAX).substr(0, std::to_string(DBL_MAX).find('.')) + ".000000";
  // The minimum corner of an empty box is at +DBL_MAX and its maximum corner at -DBL_MAX, and both
  // are written out in full.
  const std::string head = "STKBOX/" + max + "," + max + "," + max + ",-" + max + ",-" + max + ",-" + max + "\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  std::string loads;
  // The 7 is the length of "LOADTL/"; what follows up to the line end is the operation's name.
  for (size_t at = text.find("LOADTL/"); at != std::string::npos; at = text.find("LOADTL/", at + 1))
    loads += text.substr(at + 7, text.find('\n', at) - at - 7) + " ";
  EXPECT_EQ(loads, "one three four five ");
  EXPECT_EQ(text.substr(text.size() - 5), "FINI\n");

  // An empty list of operations writes nothing at all.
  MopList *none = nullptr;
  ASSERT_EQ(mopListCreate(&none), ST_OK);
  EXPECT_EQ(captured([&](FILE *f) { return mopWriteClsFile(f, nullptr, &kStockBox, 1, 0, 0, nullptr, 0, none); }), "");
  ringFree(&none);
}

// Leading set-up operations without a part name are passed over, but one with a name supplies it.
// The first operation of another type ends the search even if it has no name: in the third case
// P-4 is not used and the PARTNO line is missing.
TEST(MopWriteClsFile, PartNameFromTheFirstNamedOperationUnlessAnotherComesFirst) {
  const struct {
    std::vector<std::pair<int, const char *>> ops;
    const char *line;
  } cases[] = {
      {{{MOP_MACHINING_COORDINATES, ""}, {MOP_TURN_MACHINE_ZERO, ""}, {MOP_DRILLING, "P-1"}}, "PARTNO/P-1\n"},
      {{{MOP_DRILLING, "P-2"}, {MOP_DRILLING, "P-3"}}, "PARTNO/P-2\n"},
      {{{MOP_DRILLING, ""}, {MOP_DRILLING, "P-4"}}, ""},
      {{{MOP_MACHINING_COORDINATES, "SETUP"}, {MOP_DRILLING, "P-5"}}, "PARTNO/SETUP\n"},
  };
  for (const auto &c : cases) {
    Job job;
    // These operations have no toolpath; the head lines are written all the same.
    for (const auto &[type, part] : c.ops) job.add("op", type, nullptr, part);
    const std::string text =
        captured([&](FILE *f) { return mopWriteClsFile(f, nullptr, &kStockBox, 1, 0, 0, nullptr, 0, job.ops); });
    EXPECT_EQ(text.substr(0, text.find("STKBOX")), std::string("SEQNO/OFF\n") + c.line);
  }
}

// A save that fails must leave the target's old content and no other file in the folder; one that
// succeeds replaces the content.
TEST(MopSaveClsFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  Job job;
  // Good operations come before the bad one, so the failure comes from an operation late in the
  // list.
  drillingJob(job);
  TempDir dir;
  const std::string path = dir.at("out.cls");
  { std::ofstream(path) << "old\n"; }
  // A CAMM-GL coordinate out of range fails the whole file.
  Mop *wild = job.add("wild", MOP_DRILLING);
  ASSERT_EQ(clsCreate(&wild->cls), ST_OK);
  // 1e300 is a finite number, so it is the range of the output format that rejects it. The CL
  // writer accepts the same job further down.
  const Point3 far = P(1e300, 0, 0);
  clsAddPoint(&far, wild->cls);
  EXPECT_EQ(mopSaveCammGlFile(path.c_str(), 1, 100, nullptr, job.ops), ST_BAD_ARGS);
  EXPECT_EQ(slurp(path), "old\n");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"out.cls"});
  EXPECT_EQ(mopSaveClsFile(dir.at("no/such/folder.cls").c_str(), &kStockBox, 1, 0, 0, nullptr, 0, job.ops),
            ST_WRITE_FAILED);
  EXPECT_EQ(mopSaveClsFile(path.c_str(), &kStockBox, 1, 0, 0, nullptr, 0, job.ops), ST_OK);
  EXPECT_NE(slurp(path).find("FINI\n"), std::string::npos);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"out.cls"});

  // On Linux each write to /dev/full fails as if the disk were full. Without buffering the error
  // reaches the writer at its first write instead of waiting for a flush or the close.
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(mopWriteClsFile(full, nullptr, &kStockBox, 1, 0, 0, nullptr, 0, job.ops), ST_WRITE_FAILED);
  EXPECT_EQ(mopWriteCammGlFile(full, 1, 100, nullptr, job.ops), ST_WRITE_FAILED);
  std::fclose(full);
}

// The drilling job, then a small cut at 12000 rpm: a plunge, a pass, an absolute table rotation
// and moves of the rotary A axis.
TEST(MopWriteCammGlFile, SmallJobEqualsItsGoldenFile) {
  Job job;
  drillingJob(job);
  // This operation has no tool, unlike the two drilling operations before it.
  Mop *cut = job.add("Cut", MOP_PARALLEL_FINISHING);
  cut->feeds = job.newFeeds(12000);
  ASSERT_EQ(clsCreateForOperation(1, "Cut", "", nullptr, nullptr, nullptr, &cut->cls), ST_OK);
  ClsList *list = cut->cls;
  const Point3 above = P(0, 0, 5), down = P(0, 0, -1), along = P(12.345, 0, -1);
  clsAddMove(FEED_TRANSFER, &above, list);
  clsAddMove(FEED_PLUNGE, &down, list);
  clsAddMove(FEED_CUT, &along, list);
  const RotateTableParams table{0, 1, 90};
  const Point3 centre = P(0, 0, 0);
  clsAddRotaryTable(0, &centre, &table, list);
  // The tool axis turns about X from upright through 45 degrees to 90 degrees. The middle vector
  // is deliberately left at length sqrt(2), so the angle has to come from its direction.
  const Point3 up = P(0, 0, 1), tilted = P(0, -1, 1), side = P(0, -1, 0);
  const Point3 p1 = P(5, 0, 20), p2 = P(6, -10, 30), p3 = P(7, -20, 20);
  clsAddMoveWithAxis(FEED_CUT, &p1, &up, list);
  clsAddMoveWithAxis(FEED_CUT, &p2, &tilted, list);
  clsAddMoveWithAxis(FEED_CUT, &p3, &side, list);
  // The machine matters only to the writer: none of the calls that built the toolpath take it, so
  // it can be completed here, before the save.
  job.machine.kind = 1;
  job.machine.rotaryCentreA = P(0, 0, 10);
  job.machine.rotaryAxisA = P(1, 0, 0);

  TempDir dir;
  const std::string path = dir.at("job.camm");
  ASSERT_EQ(mopSaveCammGlFile(path.c_str(), 1, 100, &job.machine, job.ops), ST_OK);
  EXPECT_EQ(slurp(path), slurp(kData + "job.camm"));
  EXPECT_EQ(dir.files(), std::vector<std::string>{"job.camm"});

  // An operation without a list is passed over; no operations: nothing.
  Mop *empty = job.add("No toolpath", MOP_DRILLING);
  (void)empty;
  // The golden text must come out unchanged although the job now has one more operation.
  const std::string text = captured([&](FILE *f) { return mopWriteCammGlFile(f, 1, 100, &job.machine, job.ops); });
  EXPECT_EQ(text, slurp(kData + "job.camm"));
  MopList *none = nullptr;
  ASSERT_EQ(mopListCreate(&none), ST_OK);
  EXPECT_EQ(captured([&](FILE *f) { return mopWriteCammGlFile(f, 1, 100, nullptr, none); }), "");
  ringFree(&none);
}

// The post-processor turns the CL file the writer produced into an NC program.
TEST(MopSaveClsFile, PostProcessorPostsTheWrittenFile) {
#ifndef ZQPOSTC_PATH
  GTEST_SKIP() << "the post-processor ZQPostC is not part of this build";
#else
  // A build may know the path without the program being there, so this is decided at run time.
  if (access(ZQPOSTC_PATH, X_OK) != 0) GTEST_SKIP() << "the post-processor is not built: " << ZQPOSTC_PATH;
  Job job;
  drillingJob(job);
  TempDir dir;
  const std::string cls = dir.at("drill.cls");
  ASSERT_EQ(mopSaveClsFile(cls.c_str(), &kStockBox, 1, 0, 0, &job.machine, 0, job.ops), ST_OK);
  const std::string spm = std::string(SPINDARA_TEST_DATA) + "/post/run/mill.spm";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string out = dir.at("drill"), list = dir.at("drill.lis");
    // The child leaves through _exit in both failure cases, so neither the TempDir destructor nor
    // the test framework's exit code runs twice. Status 126 means the redirection failed, 127 that
    // the program could not be started.
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execl(ZQPOSTC_PATH, ZQPOSTC_PATH, spm.c_str(), cls.c_str(), out.c_str(), "ABCD", list.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only if the child ended by itself and was not killed by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string nc = slurp(dir.at("drill.NC"));
  EXPECT_NE(nc.find("O1000 (BRACKET-7)"), std::string::npos) << nc;
  // One tool change for the two operations, the spindle, and every hole in the written order.
  EXPECT_EQ(nc.find("T4 M06"), nc.rfind("T4 M06"));
  EXPECT_NE(nc.find("S1500 M03"), std::string::npos) << nc;
  size_t at = 0;
  // Coordinates that do not change are left out. After X10. Y10. the next hole is just X30., and
  // the second operation starts with Y10. alone because the first one ended at X 10, Y 25.
  for (const char *word : {"X10. Y10.", "X30.", "X20. Y25.", "X10.", "Y10.", "X30.", "X20. Y25.", "X10."}) {
    at = nc.find(word, at);
    ASSERT_NE(at, std::string::npos) << word << "\n" << nc;
    // Stepping past the match makes a repeated word such as X10. find its next occurrence, which
    // keeps the check in order.
    ++at;
  }
  EXPECT_EQ(slurp(dir.at("drill.lis")).find("# of error is"), std::string::npos);   // no translation errors
#endif
}

TEST(MopGetCammGlScale, DefaultsAndTheEnvironmentValue) {
  const char *saved = std::getenv("TELVOR_OUTPUTSCALE");
  // Copied because the text getenv points to may change once setenv is called.
  const std::string keep = saved ? saved : "";
  // The whole text, apart from blanks around it, must be a positive finite number; otherwise the
  // default of 100 applies. "40mm" fails on its tail and "1e400" on overflow. The inch scale is
  // the metric one times 25.4, so 40 gives 1016 and the default gives 2540.
  const struct {
    const char *value;   // null: unset
    double metric, inch;
  } cases[] = {
      {nullptr, 100, 2540},  {"40", 40, 40 * 25.4}, {" 12.5 ", 12.5, 12.5 * 25.4}, {"0", 100, 2540},
      {"-3", 100, 2540},     {"abc", 100, 2540},    {"40mm", 100, 2540},           {"inf", 100, 2540},
      {"nan", 100, 2540},    {"1e400", 100, 2540},  {"", 100, 2540},
  };
  for (const auto &c : cases) {
    if (c.value) setenv("TELVOR_OUTPUTSCALE", c.value, 1);
    else unsetenv("TELVOR_OUTPUTSCALE");
    double scale = 0;
    ASSERT_EQ(mopGetCammGlScale(1, &scale), ST_OK);
    EXPECT_DOUBLE_EQ(scale, c.metric) << (c.value ? c.value : "unset");
    ASSERT_EQ(mopGetCammGlScale(0, &scale), ST_OK);
    EXPECT_DOUBLE_EQ(scale, c.inch) << (c.value ? c.value : "unset");
  }
  // Puts the environment back for later tests in the same process; a variable that was unset is
  // unset again, not left empty.
  if (saved) setenv("TELVOR_OUTPUTSCALE", keep.c_str(), 1);
  else unsetenv("TELVOR_OUTPUTSCALE");
  EXPECT_EQ(mopGetCammGlScale(1, nullptr), ST_BAD_ARGS);
}

// A path of 400 characters keeps its first 256 and a post name of 50 its first 32, in each
// operation of the list. Null names clear the fields, and a null list is accepted.
TEST(MopSetOutputNames, NamesAreCutToTheirFields) {
  Job job;
  Mop *a = job.add("a", MOP_DRILLING);
  Mop *b = job.add("b", MOP_DRILLING);
  const std::string path(400, 'p'), post(50, 's');
  mopSetOutputNames(path.c_str(), post.c_str(), job.ops);
  for (Mop *op : {a, b}) {
    EXPECT_EQ(std::string(op->outputPath), path.substr(0, 256));
    EXPECT_EQ(std::string(op->postName), post.substr(0, 32));
  }
  mopSetOutputNames("/out/part.nc", "FANUC", job.ops);
  EXPECT_STREQ(a->outputPath, "/out/part.nc");
  EXPECT_STREQ(b->postName, "FANUC");
  mopSetOutputNames(nullptr, nullptr, job.ops);
  EXPECT_STREQ(a->outputPath, "");
  mopSetOutputNames("x", "y", nullptr);
}

}  // namespace
