/*
 * Builds archives of several old format versions in memory, has archiveReadOldFile load them, and
 * checks the status, units, curves, tools, operations, stock and machine that come back. A test's
 * Record values pass through recordBytes and operations into a tagged section, the joined sections
 * pass through open into a temporary file, and an Opened receives the results and frees them.
 * Field lists drive the writing, and their numbers are also the byte offsets that cutInt,
 * cutDouble and engInt read, so one number ties a written value to its check. An operation that
 * was not loaded comes back from Opened::op as null, so status and count are asserted before
 * operations are dereferenced.
 */
#include "machining/archive_sections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/stock.h"
#include "support/part_bytes.h"
#include "support/tmpfile.h"

namespace {

using testsupport::Bytes;

// ---- Writing old part files from the field lists

enum class Gen { V1, V2, V3, V4 };

// A field value chosen from its offset, so that every field carries its own number.
double valueAt(int offset) { return offset + 0.5; }

// Writes the fields of a list ("0i 8d 16c32 ...") with the given values (an int field gets the
// value's integer part); the stamp at offset 0 is `stamp`.
void emit(Bytes &b, const char *list, int32_t stamp, const std::function<double(int)> &value = valueAt) {
  const char *p = list;
  while (*p) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char *end = nullptr;
    // Each entry is an offset, a kind letter and, for text, a width. "16c32" gives offset 16, kind
    // c and width 32, and writes "T16" as a 32-byte field.
    const int offset = int(std::strtol(p, &end, 10));
    p = end;
    const char kind = *p++;
    if (kind == 'i') {
      // Only an int entry at offset 0 takes the stamp, so lists that continue a block and have no
      // entry 0 ignore that argument. Elsewhere the fraction is cut off: offset 32 gives 32.5 and
      // is stored as 32.
      b.i32(offset == 0 ? stamp : int32_t(value(offset)));
    } else if (kind == 'd') {
      b.f64(value(offset));
    } else {
      const int n = int(std::strtol(p, &end, 10));
      p = end;
      b.text("T" + std::to_string(offset), size_t(n));
    }
  }
}

// The entries stand in file order, not in ascending offset order: 324i comes last although its
// offset lies in the middle. Sorting the list would change the bytes that are written.
const char *kCut12 =
    "0i 8d 16d 24d 32i 40d 56i 60i 64i 72d 80d 96i 104d 168i 172i 176d 184d 192i 196i 200d 208d 216d 256d 264d "
    "272d 280i 288d 296i 300i 304d 312d 320i 328i 336d 344i 352d 360i 364i 324i";

// The milling blocks of a generation.
void millBlocks(Bytes &b, Gen g, const std::function<double(int)> &cut, const std::function<double(int)> &engRet) {
  // These fields are common to all generations. What differs is the filler around them and the
  // extra fields that V3 and V4 append.
  const char *eng1 =
      "0i 4i 8d 16d 24d 32d 72i 80d 88d 96d 104d 144i 152d 168d 176d 228i 232d 240d 248d 296i 304d 312d 320i 328d "
      "336d 344d 352d 360d 368d 380i";
  switch (g) {
    case Gen::V1:
      // This list lacks 168, 172, 192, 280, 288, 296 and 324, which kCut12 has. With 288 absent
      // from the file, the reader has to derive the depth there from the levels at 336 and 352.
      emit(b, "0i 8d 16d 24d 32i 40d 56i 60i 64i 72d 80d 96i 104d 176d 184d 196i 200d 208d 216d 256d 264d 272d "
              "300i 304d 312d 320i 328i 336d 344i 352d 360i 364i", 11, cut);
      emit(b, eng1, 12, engRet);
      break;
    case Gen::V2:
      emit(b, kCut12, 11, cut);
      b.zeros(10, 9);
      emit(b, eng1, 12, engRet);
      b.zeros(10, 10);
      break;
    case Gen::V3:
      emit(b, kCut12, 11, cut);
      b.zeros(10, 0);
      b.i32(0);   // reference tool
      b.zeros(0, 9);
      emit(b, eng1, 12, engRet);
      emit(b, "184d 160d", 12, engRet);
      b.zeros(8, 10);
      break;
    case Gen::V4:
      emit(b, kCut12, 11, cut);
      // V4 stores these further cut fields straight after the common ones, again in file order.
      // Offset 88 is among them, so its value survives loading only from this generation on.
      emit(b, "376i 408d 384d 400d 432d 440d 424d 736d 744d 752d 760d 380i 416i 448i 232d 240d 800d 808d 88d", 11,
           cut);
      b.zeros(20, 0);
      emit(b, "224i 248i", 11, cut);
      b.zeros(0, 22);
      emit(b, eng1, 12, engRet);
      emit(b, "184d 160d 224i 376i 384d 192i 200d 208d 216d", 12, engRet);
      b.zeros(21, 24);
      break;
  }
}

// Clearance, feeds, regions.
void tail(Bytes &b, Gen g, const std::vector<int32_t> &regions) {
  // V1 writes the same two lists as the later generations but has no filler after either of them.
  emit(b, "0i 4i 8d 16d 24d 32d 40d 48d", 13);
  if (g == Gen::V2 || g == Gen::V3) b.zeros(5, 5);
  if (g == Gen::V4) b.zeros(25, 25);
  emit(b, "0i 8d 16c32 48d 56c32 128d 88d 184d 136d 192d 120d 200d 152d 160i 208d 216c32 248d 256d 264d", 14);
  if (g == Gen::V2 || g == Gen::V3) b.zeros(10, 10);
  if (g == Gen::V4) b.zeros(25, 25);
  // The count is written even when there are no regions, and the stamp follows in either case, so
  // an empty list still takes eight bytes.
  b.i32(int32_t(regions.size()));
  for (int32_t r : regions) b.i32(r);
  b.i32(15);   // region-list stamp
}

// Describes one operation to be written. Tests fill it by position, as in {type, toolIndex,
// regions, blockKind, cut, engRet}, so reordering the members would silently change what they
// write. A toolIndex of -1 stands for no tool.
struct Record {
  int32_t type;
  int32_t toolIndex = -1;
  std::vector<int32_t> regions = {};
  int32_t blockKind = 1;   // 2.5 on: 1 milling, 2 hole blocks, 0 none
  std::function<double(int)> cut = valueAt;
  std::function<double(int)> engRet = valueAt;
  int32_t stamp = 10;
};

std::string recordBytes(Gen g, const Record &r) {
  Bytes b;
  // The name is built from the type number, which lets a test recognise a loaded record: type 34
  // is written as "Op34".
  b.i32(r.stamp).text("Op" + std::to_string(r.type), 259).i32(r.type);
  if (g == Gen::V4) b.text("notes", 1025);
  // These generations have no block kind: whatever the type, even drilling, the record has the
  // milling layout, and r.blockKind is ignored.
  if (g == Gen::V1 || g == Gen::V2) {
    b.i32(r.toolIndex).i32(9);
    millBlocks(b, g, r.cut, r.engRet);
    tail(b, g, r.regions);
  } else if (r.type == MOP_ROTATE_TABLE || r.type == MOP_MACHINING_COORDINATES || r.type == MOP_TURN_MACHINE_ZERO) {
    // V3 writes the angle layout for all three of these types, so a coordinate frame has no place
    // in its records. V4 keeps that layout for the rotate table alone.
    if (g == Gen::V3 || r.type == MOP_ROTATE_TABLE) {
      b.i32(16).i32(1).f64(90);
    } else {
      // Twelve doubles make up a frame: origin (1, 2, 3), then the x axis (1, 0, 0), y axis (0, 0,
      // 1) and z axis (0, -1, 0). The axes differ from the world frame, so a reader that falls
      // back to the default is noticed.
      for (double v : {1, 2, 3, 1, 0, 0, 0, 0, 1, 0, -1, 0}) b.f64(v);
    }
    g == Gen::V3 ? b.zeros(5, 5) : b.zeros(25, 25);
  } else if (mopGetClassOfType(r.type) == MOP_CLASS_TURNING) {
    // No turning record existed: nothing follows the header.
  } else {
    b.i32(r.toolIndex).i32(9).i32(r.blockKind);
    // With block kind 0 neither branch writes anything, and the clearance, feeds and regions
    // follow the kind directly.
    if (r.blockKind == 1) millBlocks(b, g, r.cut, r.engRet);
    if (r.blockKind == 2) {
      emit(b, "0i 4i 8d 16i 24d 32i 36i 40d 48d 64i 68i 72d 80i", 17);
      g == Gen::V4 ? b.zeros(25, 25) : b.zeros(10, 9);
      emit(b, "0i 4i 8d 16d", 18);
      g == Gen::V4 ? b.zeros(25, 25) : b.zeros(10, 10);
    }
    tail(b, g, r.regions);
  }
  b.i32(0);   // no toolpath
  return b.b;
}

// The length counts the body without the eight header bytes: units(1) is the tag, the length 4 and
// the value 1, twelve bytes in all.
std::string section(int32_t tag, const std::string &body) { return Bytes().i32(tag).i32(int32_t(body.size())).b + body; }

std::string operations(Gen g, const std::vector<Record> &records) {
  Bytes b;
  b.i32(int32_t(records.size()));
  for (const Record &r : records) b.raw(recordBytes(g, r));
  return section(ARCHIVE_TAG_OPERATIONS, b.b);
}

std::string curves(int count) {
  Bytes b;
  b.i32(count);
  for (int k = 0; k < count; ++k) {
    b.i32(5);
    // Each curve is a closed unit square of five points, the last repeating the first. Curve k is
    // shifted by 10 * k in x, so the squares never touch.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
      b.f64(x + 10 * k).f64(y).f64(0);
  }
  return section(ARCHIVE_TAG_CURVES, b.b);
}

// A tools section of version 2.5 to 3.0 with one milling tool of radius 5.
std::string millTools() {
  MillTool *tool = nullptr;
  EXPECT_EQ(MTOOLCreate("Mill", 0, 10, 0, 20, 40, 0, 0, 0, 0, 1, 10, 0, nullptr, &tool), ST_OK);
  // The record comes from the current writer, and its first 475 bytes serve as the older, shorter
  // record. This holds only while newer fields are added behind that point.
  const std::string record = testsupport::bytesOf([tool](FILE *f) { MTOOLWrite(f, tool); }).substr(0, 475);
  MTOOLFree(&tool);
  return section(ARCHIVE_TAG_TOOLS, Bytes().i32(1).i32(TOOL_KIND_MILL).raw(record).b);
}

std::string units(int32_t metric) { return section(ARCHIVE_TAG_UNITS, Bytes().i32(metric).b); }

// ---- Reading

class CapturingHost : public HostServices {
public:
  std::vector<std::string> warnings;
  void showMessage(int kind, const char *text) override {
    if (kind == HOST_MESSAGE_WARNING) warnings.push_back(text);
  }
};

// Owns everything the reader hands out. It must be passed by pointer, as open does, since a copy
// would free the same pointers a second time. The starting values matter too: units still at -1
// shows that nothing was handed out.
struct Opened {
  int status = 0;
  int units = -1;
  GeomSet *geometry = nullptr;
  Stock *stock = nullptr;
  ToolList tools = nullptr;
  TraceList curves = nullptr;
  MopList *operations = nullptr;
  MachineDef *machine = nullptr;
  std::vector<std::string> warnings;
  ~Opened() {
    // Operations go first because they hold pointers to tools, which are freed further down.
    mopListFree(&operations);
    geomFree(&geometry);
    stockFree(&stock);
    ToolFreeList(&tools);
    traceFreeList(&curves);
    MachineFree(&machine);
  }
  Mop *op(int index) const {
    // The ring's element is itself a pointer to a Mop, so the data is copied out as a pointer
    // instead of being used as the Mop.
    void *data = ringGetAt(operations, index);
    Mop *mop = nullptr;
    if (data) std::memcpy(&mop, data, sizeof mop);
    return mop;
  }
  int count() const { return operations ? ringCount(operations) : 0; }
};

// Loads the bytes as a file of the given version and collects the warnings. Null types loads all
// operations, while a non-null list with typeCount 0 loads none.
void open(double version, const std::string &bytes, Opened *o, const int *types = nullptr, int typeCount = 0) {
  CapturingHost host;
  HostServices *before = hostInstall(&host);
  FILE *f = testsupport::fileWith(bytes);
  o->status = archiveReadOldFile(version, f, &o->units, &o->geometry, &o->stock, nullptr, 0, &o->tools, &o->curves,
                                 1, types, typeCount, &o->operations, &o->machine);
  std::fclose(f);
  // The capturing host lives on this stack frame, so the earlier host has to be back in place
  // before the function returns.
  hostInstall(before);
  o->warnings = host.warnings;
}

int32_t cutInt(const Mop *m, int offset) {
  int32_t v;
  // The offset is the one used in the field lists, counted in bytes from the start of the cut
  // block. Copying avoids reading through a pointer of the wrong type. millParams must not be
  // null.
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(&m->millParams->cut) + offset, 4);
  return v;
}
double cutDouble(const Mop *m, int offset) {
  double v;
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(&m->millParams->cut) + offset, 8);
  return v;
}
int32_t engInt(const Mop *m, int offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(&m->millParams->engRet) + offset, 4);
  return v;
}

// Returns -1 when the operation has no region list at all, which keeps that apart from an empty
// list with count 0.
int regionCount(const Mop *m) { return m->regions ? bslistCount(m->regions->links) : -1; }

TEST(OldPartFile, Version1RecordsAreMillingRecordsWithTheConversionsApplied) {
  // Engage in material 0 becomes 1; top and bottom of the cut levels give the depth.
  auto cut = [](int offset) { return offset == 336 ? 5.0 : offset == 352 ? -1.0 : offset == 300 ? 2 : valueAt(offset); };
  auto engRet = [](int offset) { return offset == 144 ? 0.0 : valueAt(offset); };
  const std::string file =
      units(0) + curves(2) +
      operations(Gen::V1, {{MOP_POCKETING_2D, 0, {1, 7}, 1, cut, engRet}, {MOP_DRILLING, -1, {0}}});
  Opened o;
  open(1.0, file, &o);
  ASSERT_EQ(o.status, ST_OK);
  EXPECT_EQ(o.units, 0);
  ASSERT_EQ(o.count(), 2);
  const Mop *pocket = o.op(0);
  EXPECT_STREQ(pocket->name, "Op34");
  EXPECT_EQ(pocket->tool, nullptr) << "no tools section: index 0 names nothing";
  EXPECT_EQ(cutDouble(pocket, 40), 1.0) << "replaced whatever the file holds";
  EXPECT_EQ(cutDouble(pocket, 288), 6.0);
  EXPECT_EQ(cutDouble(pocket, 744), 6.0);
  EXPECT_EQ(cutDouble(pocket, 304), 304.5) << "no tool: the step by the tool's size stays";
  EXPECT_EQ(engInt(pocket, 144), 1);
  EXPECT_EQ(regionCount(pocket), 1) << "curve 1 binds, curve 7 does not exist";
  EXPECT_EQ(pocket->notes[0], '\0');
  ASSERT_NE(pocket->snapshot, nullptr);
  // A drilling type in a 1.0 file was stored as a milling record; it still gets its own blocks.
  const Mop *drill = o.op(1);
  ASSERT_NE(drill->millParams, nullptr);
  ASSERT_NE(drill->holeCycle, nullptr);
  ASSERT_NE(drill->holeEngRet, nullptr);
  EXPECT_EQ(drill->holeCycle->cycleKind, 0);
  EXPECT_EQ(regionCount(drill), 1);
}

TEST(OldPartFile, Version2And15Records) {
  // Start code 3 has to be converted to 1, while the 1 at offset 56 must come through unchanged.
  auto cut = [](int offset) { return offset == 60 ? 3 : offset == 56 ? 1 : valueAt(offset); };
  for (double version : {1.5, 2.0}) {
    SCOPED_TRACE(version);
    const Gen g = version == 2.0 ? Gen::V2 : Gen::V1;
    Opened o;
    open(version, units(1) + operations(g, {{MOP_PLUNGE_ROUGHING, -1, {}, 1, cut}}), &o);
    ASSERT_EQ(o.status, ST_OK);
    ASSERT_EQ(o.count(), 1);
    const Mop *m = o.op(0);
    EXPECT_EQ(cutDouble(m, 40), 1.0);
    EXPECT_EQ(cutInt(m, 60), 1) << "old start code 3";
    EXPECT_EQ(cutInt(m, 56), 1);
    EXPECT_EQ(cutDouble(m, 24), 24.5);
    EXPECT_EQ(m->feeds->cutFeed, 128.5);
    EXPECT_STREQ(m->feeds->surfaceSpeedText, "T16");
    EXPECT_EQ(m->clearance->absolute, 16.5);
  }
}

TEST(OldPartFile, Version3BindsToolsAndGivesEveryClassItsBlocks) {
  auto cut = [](int offset) {
    // Value 40 at offset 312 with 2 at offset 300 makes the step depend on the tool: 40 * 2 * 5 *
    // 0.01 = 4 for radius 5, replacing the 304.5 that the file holds.
    return offset == 300 ? 2 : offset == 312 ? 40.0 : offset == 336 ? 4.0 : offset == 352 ? 0.0 : valueAt(offset);
  };
  const std::string file = units(1) + millTools() + curves(1) +
                           operations(Gen::V3, {{MOP_POCKETING_2D, 0, {0}, 1, cut},
                                                {MOP_DRILLING, 0, {}, 0},
                                                {MOP_BORING, 0, {}, 2},
                                                {MOP_ROTATE_TABLE},
                                                {MOP_MACHINING_COORDINATES},
                                                {MOP_TURN_ROUGHING}});
  Opened o;
  open(3.0, file, &o);
  ASSERT_EQ(o.status, ST_OK);
  ASSERT_EQ(o.count(), 6);
  const Mop *pocket = o.op(0);
  ASSERT_NE(pocket->tool, nullptr);
  EXPECT_EQ(cutDouble(pocket, 40), 1.0) << "the default; the stored value is dropped";
  EXPECT_EQ(cutDouble(pocket, 440), 600.0) << "a default of a field 3.0 does not store (metric)";
  EXPECT_DOUBLE_EQ(cutDouble(pocket, 304), 40.0 * 2 * 5 * 0.01) << "the step by the tool's radius";
  EXPECT_EQ(regionCount(pocket), 1);

  const Mop *drill = o.op(1);
  ASSERT_NE(drill->holeCycle, nullptr) << "block kind 0: zero-filled blocks";
  EXPECT_EQ(drill->holeCycle->depth, 0.0);
  ASSERT_NE(drill->clearance, nullptr);
  const Mop *bore = o.op(2);
  // Both hole blocks use their own offsets: 8.5 is entry 8 of the first list, and 16.5 is entry 16
  // of the second.
  EXPECT_EQ(bore->holeCycle->depth, 8.5);
  EXPECT_EQ(bore->holeEngRet->skimDistance, 16.5);
  ASSERT_NE(o.op(3)->rotateTable, nullptr);
  EXPECT_EQ(o.op(3)->rotateTable->angle, 90.0);
  const Mop *frame = o.op(4);
  ASSERT_NE(frame->frame, nullptr) << "3.0 stores no frame: the world frame";
  EXPECT_EQ(frame->frame->zAxis.z, 1.0);
  // The file holds only a header for this record, so the reader itself has to create the blocks
  // checked here.
  const Mop *turn = o.op(5);
  EXPECT_NE(turn->turnParams, nullptr);
  EXPECT_NE(turn->turnClearance, nullptr);
  EXPECT_NE(turn->feeds, nullptr);
}

TEST(OldPartFile, Version4FramesNotesAndTypeFilter) {
  const std::string file = units(0) + operations(Gen::V4, {{MOP_MACHINING_COORDINATES},
                                                          {MOP_HORIZONTAL_ROUGHING},
                                                          {MOP_DRILLING, -1, {}, 2},
                                                          {MOP_TURN_FINISHING}});
  Opened o;
  open(4.0, file, &o);
  ASSERT_EQ(o.status, ST_OK);
  ASSERT_EQ(o.count(), 4);
  ASSERT_NE(o.op(0)->frame, nullptr);
  EXPECT_EQ(o.op(0)->frame->origin.z, 3.0);
  EXPECT_EQ(o.op(0)->frame->yAxis.z, 1.0);
  EXPECT_EQ(o.op(0)->frame->zAxis.y, -1.0);
  EXPECT_STREQ(o.op(1)->notes, "notes");
  EXPECT_EQ(cutDouble(o.op(1), 88), 88.5) << "4.0 stores the scallop height";
  EXPECT_EQ(o.op(2)->holeCycle->sortStartAngle, 0.0) << "not stored by old files";
  EXPECT_NE(o.op(3)->turnParams, nullptr);

  const int wanted[] = {MOP_DRILLING};
  Opened some;
  open(4.0, file, &some, wanted, 1);
  ASSERT_EQ(some.count(), 1);
  EXPECT_EQ(some.op(0)->type, MOP_DRILLING);
  Opened none;
  // An empty filter differs from no filter: the list pointer is set, so the count of 0 selects
  // nothing.
  open(4.0, file, &none, wanted, 0);
  EXPECT_EQ(none.count(), 0);
}

TEST(OldPartFile, DamagedSectionsAreSkippedWithOneWarning) {
  // A damaged stock and machine section, an over-long units section and a section of an
  // unknown tag: the rest opens, and the user hears once which sections were left out.
  const std::string badStock = section(ARCHIVE_TAG_STOCK, Bytes().i32(1).i32(0).b);
  // Only the first value is used. The two extra ones must be skipped by the section's length, or
  // the next header would be read from the wrong place.
  const std::string longUnits = section(ARCHIVE_TAG_UNITS, Bytes().i32(1).i32(77).i32(77).b);
  const std::string badMachine = section(ARCHIVE_TAG_MACHINE, Bytes().i32(1).b);
  const std::string unknown = section(1000, Bytes().i32(5).b);
  // Good sections follow the damaged ones, which shows that reading resumes at the next header.
  // The bad stock section appears twice, yet one warning is expected.
  const std::string file = longUnits + badStock + unknown + badMachine + curves(2) + badStock +
                           operations(Gen::V3, {{MOP_HORIZONTAL_ROUGHING}});
  Opened o;
  open(3.0, file, &o);
  ASSERT_EQ(o.status, ST_OK);
  EXPECT_EQ(o.units, 1);
  EXPECT_EQ(o.stock, nullptr);
  EXPECT_EQ(bslistCount(o.curves), 2);
  EXPECT_EQ(o.count(), 1);
  ASSERT_NE(o.machine, nullptr) << "2.5 to 3.0: a damaged machine section gives the default machine";
  EXPECT_EQ(o.machine->kind, 0);
  EXPECT_EQ(o.machine->rotaryAxisB.y, 1.0);
  ASSERT_EQ(o.warnings.size(), 1u);
  EXPECT_NE(o.warnings[0].find("stock, machine"), std::string::npos) << o.warnings[0];

  // Version 1.0 stops at the first damaged section and hands out nothing.
  Opened v1;
  // The curves come before the damage and are readable by themselves, so their absence from the
  // result shows that partial results are dropped.
  open(1.0, curves(1) + badStock + operations(Gen::V1, {{MOP_HORIZONTAL_ROUGHING}}), &v1);
  EXPECT_EQ(v1.status, ST_READ_FAILED);
  EXPECT_EQ(v1.curves, nullptr);
  EXPECT_EQ(v1.operations, nullptr);
}

TEST(OldPartFile, FramingFailuresAndUnknownVersions) {
  Opened negative;
  open(4.0, units(1) + Bytes().i32(ARCHIVE_TAG_CURVES).i32(-8).b, &negative);
  EXPECT_EQ(negative.status, ST_BAD_SECTION);
  EXPECT_EQ(negative.units, -1) << "nothing handed out";
  // 2.2 lies between accepted versions, so a plain range check would not be enough.
  for (double version : {0.0, 2.2, 5.0, 5.2}) {
    Opened o;
    open(version, units(1), &o);
    EXPECT_EQ(o.status, ST_NOT_PART_FILE) << version;
  }
  const int header[2] = {ARCHIVE_TAG_STOCK, -1};
  FILE *f = std::tmpfile();
  EXPECT_EQ(archiveSkipChunk(f, header), ST_BAD_SECTION);
  const int good[2] = {ARCHIVE_TAG_UNITS, 4};
  EXPECT_EQ(archiveWriteChunkHeader(f, good), ST_OK);
  // A stream that was just written must be repositioned before it is read. The header is then the
  // file's whole content, so the second read returns 0 for end of file.
  std::rewind(f);
  int back[2] = {};
  EXPECT_EQ(archiveReadChunkHeader(f, back), 1);
  EXPECT_EQ(back[0], ARCHIVE_TAG_UNITS);
  EXPECT_EQ(back[1], 4);
  EXPECT_EQ(archiveReadChunkHeader(f, back), 0);
  std::fclose(f);
}

TEST(OldPartFile, StampsOfTheFileStayOlderThanNewOnes) {
  Record r{MOP_HORIZONTAL_ROUGHING};
  r.stamp = 50000;
  Opened o;
  open(4.0, operations(Gen::V4, {r}), &o);
  ASSERT_EQ(o.status, ST_OK);
  // The stamp counter has to move past the stamps read from the file; otherwise a later change
  // could get a smaller stamp than the loaded operation.
  EXPECT_GT(TRINextStamp(), 50000);
}

TEST(OldPartFile, CutShortFilesNeverCrashOrLeak) {
  const std::string file = units(1) + millTools() + curves(2) +
                           operations(Gen::V4, {{MOP_POCKETING_2D, 0, {0, 1}}, {MOP_DRILLING, -1, {}, 2}});
  // Steps of 7 share no factor with 4 or 8, so the cuts fall at every position inside int and
  // double fields. Length 0 tests an empty file, and each round's Opened frees whatever was loaded
  // before the cut.
  for (size_t n = 0; n < file.size(); n += 7) {
    Opened o;
    open(4.0, file.substr(0, n), &o);
    ASSERT_TRUE(o.status == ST_OK || o.status == ST_READ_FAILED) << n << ": " << o.status;
  }
}

TEST(OldPartFile, AStockModelPathNamingAUserFileLeavesItAlone) {
  char name[] = "/tmp/userfileXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "keep", 4), 4);
  close(fd);
  Bytes body;
  body.i32(STOCK_BOX).i32(1);
  for (double v : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0}) body.f64(v);
  // The stored path length includes the terminating zero, which is written along with the name.
  body.i32(3).i32(1).i32(int32_t(std::strlen(name) + 1)).raw(std::string(name, std::strlen(name) + 1));
  body.i32(0).i32(0);   // no model, no meshes
  {
    Opened o;
    open(3.0, section(ARCHIVE_TAG_STOCK, body.b), &o);
    ASSERT_EQ(o.status, ST_OK);
    ASSERT_NE(o.stock, nullptr);
    // The inner block ends here on purpose for the check: the stock is freed before the file is
    // read again, so a deletion during either loading or freeing would be noticed.
    EXPECT_STRNE(o.stock->modelPath, name);
  }
  std::ifstream in(name);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
  std::remove(name);
}

}  // namespace
