/*
 * Checks the binary form of toolpath lists and machining operations by writing sample objects to
 * temporary files, comparing the bytes at fixed offsets and against golden files, and reading them
 * back. Builder functions make objects with recognisable contents, write helpers turn them into
 * byte strings, and tests compare, shorten or patch those strings before the read helpers parse
 * them. Guard structs own what builders and reads hand out. Helpers that return a value use
 * EXPECT, because GoogleTest's ASSERT macros need a function returning void. The literal offsets
 * follow from field widths, so a format change shifts many of them together.
 */
#include "machining/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "turning/TPath.h"

namespace {

// ---- Streams

std::string fileBytes(FILE *f) {
  // Buffered writes must reach the file first, and the rewind is also the positioning call that C
  // requires between writing and reading one stream. Reading runs to the end of the file, so the
  // position is left after the last byte.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

// A writer over an anonymous temporary file.
struct TempWriter {
  SafeWriter writer;
  // The struct opens and closes the stream itself; SafeWriter only borrows it. A file from tmpfile
  // disappears when it is closed, so the tests leave nothing behind.
  TempWriter() { writer.file = std::tmpfile(); }
  ~TempWriter() {
    if (writer.file) std::fclose(writer.file);
  }
  std::string bytes() { return fileBytes(writer.file); }
};

// A reader over the bytes with a budget (all of them by default).
struct TempReader {
  FILE *file = std::tmpfile();
  BinReader reader;
  explicit TempReader(const std::string &bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    reset(bytes.size());
  }
  ~TempReader() { std::fclose(file); }
  // Starts again at the first byte with a new limit. The budget need not match the file: a smaller
  // one imitates a stream that ends early, and a larger one leaves the end of the file as the real
  // limit.
  void reset(uint64_t budget) {
    std::rewind(file);
    binReaderInit(&reader, file, budget);
  }
};

std::string writeList(const ClsList *list) {
  TempWriter w;
  EXPECT_EQ(clsWriteBinary(list, &w.writer), ST_OK);
  return w.bytes();
}

int readList(const std::string &bytes, ClsList **out) {
  TempReader r(bytes);
  return clsReadBinary(&r.reader, out);
}

// Owns an element array holding region indices. When values are given, elemSize must be at least
// 4, because each index is copied into the front of its element; a narrower size works only with
// an empty list, as the RegionIndices test uses it.
struct Indices {
  ElemArray *array = nullptr;
  explicit Indices(std::vector<int32_t> values = {}, int elemSize = 4) {
    EXPECT_EQ(arrayCreateElem(elemSize, 4, 4, &array), ST_OK);
    for (int32_t v : values) {
      // An element of 8 bytes holding 7 becomes 07 00 00 00 EE EE EE EE. If the writer stored more
      // than the index, the EE bytes would show up in the stream.
      std::vector<unsigned char> element(size_t(elemSize), 0xEE);   // bytes past the index are not stored
      std::memcpy(element.data(), &v, 4);
      EXPECT_EQ(arrayAppendElem(element.data(), array), ST_OK);
    }
  }
  ~Indices() { arrayFree(array); }
  Indices(const Indices &) = delete;
  Indices &operator=(const Indices &) = delete;
};

// The index array lives until the function returns, so the operation need not keep it. An empty
// regions argument still passes a valid array with count 0; the null array is tested separately.
std::string writeMop(const Mop *mop, int withToolpath = 1, int toolIndex = 0, std::vector<int32_t> regions = {}) {
  Indices indices(std::move(regions));
  TempWriter w;
  EXPECT_EQ(mopWrite(&w.writer, withToolpath, mop, toolIndex, indices.array), ST_OK);
  return w.bytes();
}

// Frees the operation at the end of a test, also when an ASSERT returns early. The pointer may
// still be null then, as after a refused read. Copying is disabled because two guards would free
// the same operation.
struct MopGuard {
  Mop *mop = nullptr;
  MopGuard() = default;
  explicit MopGuard(Mop *m) : mop(m) {}
  ~MopGuard() { mopFree(&mop); }
  MopGuard(const MopGuard &) = delete;
  MopGuard &operator=(const MopGuard &) = delete;
};

// Also serves as the target of a read: tests pass &list to readList, and the guard then owns the
// result.
struct ListGuard {
  ClsList *list = nullptr;
  ~ListGuard() { clsFree(&list); }
};

// Assembles the value from the highest byte down, so the result does not depend on the host's byte
// order. The bytes FA FF FF FF give 0xFFFFFFFA, which is -6. There is no bounds check; at + 4 must
// not exceed the string's size.
int32_t i32At(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return int32_t(v);
}

// Collects the 64 bits as an integer first and copies them into the double, so the comparison is
// with the exact stored bits and no pointer cast to an unaligned address is needed. The same bound
// applies as for i32At, with 8 bytes.
double f64At(const std::string &b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// Overwrites four bytes in place and never lengthens the string, so it can damage a field without
// moving the ones after it. The shift works on the unsigned value, which keeps negative numbers
// well defined: -1 becomes FF FF FF FF.
void putI32(std::string &b, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((uint32_t(value) >> (8 * i)) & 0xff);
}

std::string le32(int32_t v) {
  std::string s(4, '\0');
  putI32(s, 0, v);
  return s;
}

// Goes through the bit pattern, so NaN and infinities can be placed in a hand-made entry as well
// as ordinary numbers.
std::string le64(double d) {
  uint64_t v = 0;
  std::memcpy(&v, &d, 8);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xff);
  return s;
}

// ---- Golden streams (SPINDARA_UPDATE_GOLDEN=1 writes them instead)

std::string goldenPath(const std::string &name) { return std::string(SPINDARA_TEST_DATA) + "/archive/" + name; }

// Being a function of its own, a failed ASSERT in here ends only this helper; the calling test
// goes on with its other checks.
void expectGolden(const std::string &name, const std::string &bytes) {
  // With the variable set, the bytes become the new golden file and nothing is compared, so such a
  // run says nothing about whether the format has changed.
  if (std::getenv("SPINDARA_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath(name), std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(goldenPath(name), std::ios::binary);
  ASSERT_TRUE(in.good()) << goldenPath(name);
  const std::string golden((std::istreambuf_iterator<char>(in)), {});
  // Comparing to a bool keeps the failure message to the two sizes; EXPECT_EQ on the strings would
  // print both binary contents.
  EXPECT_TRUE(bytes == golden) << name << ": " << bytes.size() << " bytes, golden " << golden.size();
}

// ---- Records

std::vector<ClsRecord *> recordsOf(const ClsList *list) {
  std::vector<ClsRecord *> out;
  // The records form a ring and list->records points at the first one, so the first record's prev
  // is the last one. Other helpers use that to reach the record just appended. The returned
  // pointers belong to the list and are valid only while it lives.
  auto *head = static_cast<ClsRecord *>(list->records);
  if (!head) return out;
  ClsRecord *r = head;
  // The head is both the first record and the stop mark, so it has to be taken before the
  // comparison; a loop testing first would return nothing.
  do {
    out.push_back(r);
    r = r->next;
  } while (r != head);
  return out;
}

std::vector<int> typesOf(const ClsList *list) {
  std::vector<int> types;
  for (const ClsRecord *r : recordsOf(list)) types.push_back(r->type);
  return types;
}

// The type is tested before the cast, since the payload is a ClsPostWord only for that type. Both
// words must match, so MOTION with another minor word does not count.
bool isMotionStart(const ClsRecord *r) {
  if (r->type != CLS_POST_WORD) return false;
  const auto *w = static_cast<const ClsPostWord *>(r->payload);
  return std::strcmp(w->major, "MOTION") == 0 && std::strcmp(w->minor, "START") == 0;
}

// An unchecked cast: the caller must know the record's type. Tests also use it with ClsCycle on
// turning cycle records, which relies on the cycle fields standing at the front of that payload.
template <typename T>
T *payloadOf(ClsRecord *r) {
  return static_cast<T *>(r->payload);
}

// Fills a block with non-zero bytes that make finite doubles (every byte below 0x40).
void fillPattern(void *block, size_t size, int seed) {
  // Gives values from 1 to 61 (0x3D). With seed 1 the bytes start 2, 9, 16, and byte 9 wraps to
  // (63 + 1) % 61 + 1 = 4. No byte is zero, so a field lost on the way shows up. A 32-bit field
  // filled this way stays below 2^30, inside the range accepted for stamps.
  auto *b = static_cast<unsigned char *>(block);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>((i * 7 + size_t(seed)) % 61 + 1);
}

// The kinds of records a toolpath carries besides moves, set per operation.
struct ListContents {
  int stamp = 500;
  int cycleKind = 100;
  int tapVariant = 0;
  bool rotabl = false;
  int clockwise = 0;
};

// Header post words, MOTION/START, then every kind of record the list stores, and one it does not.
ClsList *makeFullList(const ListContents &contents) {
  // The order of the records matters: the golden files, the expected tag list and the
  // hand-computed offsets in ListLayoutAndEntries all follow it. Adding or moving a record here
  // means updating each of them.
  ClsList *list = nullptr;
  EXPECT_EQ(clsCreate(&list), ST_OK);
  list->stamp = contents.stamp;
  list->flags = 7;
  std::strcpy(list->name, "Rough Pocket");
  std::strcpy(list->toolName, "EM 0.5");
  list->toolRadius = 0.25;
  list->toolCornerRadius = 0.03125;
  list->toolFluteLength = 1.5;
  list->toolTaperAngle = 2.5;
  list->toolTipAngle = 118.0;
  list->toolPitch = 0;   // not stored
  const double origin[3] = {1.5, -2.25, 3.0};
  const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::memcpy(list->origin, origin, sizeof origin);
  std::memcpy(list->matrix, matrix, sizeof matrix);

  EXPECT_EQ(clsAddPostWord("MODE", "MILL", list), ST_OK);
  EXPECT_EQ(clsAddPostWord("PPRINT", "", list), ST_OK);
  EXPECT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  EXPECT_EQ(clsAddMotion(MOTION_TRANSFER, list), ST_OK);
  ClsRecord *r = nullptr;
  EXPECT_EQ(clsAllocRecord(CLS_RAPID, list, &r), ST_OK);
  // A record from clsAllocRecord is linked by this separate call, whereas the clsAdd functions
  // append by themselves. Payload fields can be set before or after, because r stays valid.
  bslistAppend(r, &list->records);
  const Point3 p0{0.125, -0.5, 2.0}, p1{1.0, 0.0, -0.25}, p2{2.0, 1.0, -0.25};
  EXPECT_EQ(clsAddPoint(&p0, list), ST_OK);
  EXPECT_EQ(clsAllocRecord(CLS_FEDRAT, list, &r), ST_OK);
  payloadOf<ClsFedrat>(r)->feed = 42.5;
  std::strcpy(payloadOf<ClsFedrat>(r)->unitWord, "IPM");
  bslistAppend(r, &list->records);
  EXPECT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  EXPECT_EQ(clsAddPoint(&p1, list), ST_OK);
  const Point3 centre{1.5, 0.5, -0.25}, axis{0, 0, 1};
  // The centre is the midpoint of p1 (1, 0) and p2 (2, 1), and the radius is sqrt(0.5 * 0.5 + 0.5
  // * 0.5) = 0.7071, so the arc really joins the points before and after it.
  EXPECT_EQ(clsAddArc(&centre, &axis, 0.7071067811865476, list), ST_OK);
  payloadOf<ClsCircle>(static_cast<ClsRecord *>(list->records)->prev)->reserved = 3.75;   // kept as held
  EXPECT_EQ(clsAddPoint(&p2, list), ST_OK);
  EXPECT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &r), ST_OK);
  std::strcpy(payloadOf<ClsFeedKindMark>(r)->word, "COLOR");
  payloadOf<ClsFeedKindMark>(r)->code = 3;
  // Exactly 12 characters, filling the reserved bytes without a terminator, so a reader or writer
  // that treated them as text would lose or add something.
  std::memcpy(payloadOf<ClsFeedKindMark>(r)->reserved, "reserved-12b", 12);
  bslistAppend(r, &list->records);
  const Point3 tilt{0.0, 0.6, 0.8};
  EXPECT_EQ(clsAddPointWithAxis(&p2, &tilt, list), ST_OK);
  EXPECT_EQ(clsAddHelix(0.1, 0.2, list), ST_OK);
  EXPECT_EQ(clsAddSpiral(-0.3, 0.4, list), ST_OK);
  EXPECT_EQ(clsAddCycle(contents.cycleKind, 9, contents.tapVariant, 0.75, 20.0, 12.5, 0.1, 0.05, 0.5, 45.0, list), ST_OK);
  EXPECT_EQ(clsAllocRecord(CLS_TURN_CYCLE, list, &r), ST_OK);
  *payloadOf<ClsCycle>(r) = ClsCycle{contents.cycleKind, 2, contents.tapVariant, 0, 1.25, 0.0, 7.5, 0.2, 0.1, 0.0, 0.0};
  bslistAppend(r, &list->records);
  // Comes between stored records on purpose: if the writer counted it or wrote a tag for it, the
  // entries after it would no longer match the expected list.
  EXPECT_EQ(clsAllocRecord(CLS_TURN_THREAD, list, &r), ST_OK);   // never stored
  payloadOf<ClsCycle>(r)->kind = 999;
  bslistAppend(r, &list->records);
  EXPECT_EQ(clsAddDwell(1.5, list), ST_OK);
  // Optional because a table move loses its direction in the stream. In an operation without a
  // rotate-table block the direction cannot be restored, and reading would then mark the toolpath
  // as out of date.
  if (contents.rotabl) {
    RotateTableParams table{0, contents.clockwise, 90.0};
    const Point3 tableCentre{0.5, 0.0, -1.0};
    EXPECT_EQ(clsAddRotaryTable(1, &tableCentre, &table, list), ST_OK);
  }
  // 31 and 1,023 characters are the longest texts that fit the 32-byte and 1,024-byte fields with
  // their terminators.
  EXPECT_EQ(clsAddPostWord(std::string(31, 'M').c_str(), std::string(1023, 'm').c_str(), list), ST_OK);
  EXPECT_EQ(clsAddMotion(MOTION_RETRACT, list), ST_OK);
  EXPECT_EQ(clsAddPostWord("CYCLE", "OFF", list), ST_OK);
  return list;
}

// Operations of every class with fixed stamps and distinctive block contents.
constexpr int kStamp = 500;

// Creating an operation stamps its blocks anew; the samples get fixed stamps, none newer than the
// operation.
void fixStamps(Mop *m) {
  // Must run after creation, which would overwrite these values. The list gets the same stamp as
  // the operation, because an older list counts as a changed toolpath. The other stamps mostly
  // differ from one another, so a layout test can tell from the number which block it has found.
  // Absent blocks are skipped, which lets one function serve all classes.
  m->stamp = kStamp;
  m->toolStamp = 498;
  if (m->regions) m->regions->stamp = 497;
  if (m->cls) m->cls->stamp = kStamp;
  if (m->millParams) m->millParams->cut.stamp = 481, m->millParams->engRet.stamp = 482;
  if (m->holeCycle) m->holeCycle->stamp = 483;
  if (m->holeEngRet) m->holeEngRet->stamp = 484;
  if (m->turnParams) m->turnParams->cut.stamp = 485, m->turnParams->engRet.stamp = 486;
  if (m->rotateTable) m->rotateTable->stamp = 487;
  if (m->clearance) m->clearance->stamp = 473;
  if (m->turnClearance)
    m->turnClearance->outer.stamp = 480, m->turnClearance->inner.stamp = 481, m->turnClearance->face.stamp = 482;
  if (m->feeds) m->feeds->stamp = 496;
}

// Names differ in length from the fields they go into, so the layout tests can see where each
// fixed-width field begins. The notes contain a line break, which has to survive unchanged.
void nameIt(Mop *m, const char *name) {
  std::strcpy(m->name, name);
  std::strcpy(m->partName, "Bracket");
  std::strcpy(m->notes, "First line\r\nSecond line");
  std::strcpy(m->outputPath, "/tmp/out");
  std::strcpy(m->postName, "FANUC 3X");
}

// The pattern contains no zero byte, so the last byte of each text field is set to zero by hand;
// otherwise the reader's termination would change a byte and the memory comparison would fail. The
// bytes between "SFM" and that terminator remain pattern and must come back too.
MopFeeds patternFeeds() {
  MopFeeds f{};
  fillPattern(&f, sizeof f, 5);
  std::strcpy(f.surfaceSpeedText, "SFM");   // the bytes after the text stay as held
  f.surfaceSpeedText[31] = '\0';
  std::strcpy(f.feedPerToothText, "IPT");
  f.feedPerToothText[31] = '\0';
  f.furtherText[31] = '\0';
  return f;
}

ClearancePlane patternClearance(int seed) {
  ClearancePlane c{};
  fillPattern(&c, sizeof c, seed);
  return c;
}

// The caller owns the returned operation. Each block gets its own seed, so two blocks of the same
// size that were swapped in the stream would not compare equal.
Mop *makeMilling() {
  MillCutParams cut{};
  MillEngRetParams engRet{};
  fillPattern(&cut, sizeof cut, 1);
  fillPattern(&engRet, sizeof engRet, 2);
  const ClearancePlane clearance = patternClearance(3);
  const MopFeeds feeds = patternFeeds();
  ListContents contents;
  ClsList *list = makeFullList(contents);
  Mop *m = nullptr;
  EXPECT_EQ(mopCreateMill(MOP_POCKETING_2D, "Pocket", nullptr, &cut, &engRet, &clearance, &feeds, nullptr, list, &m),
            ST_OK);
  // The local list is freed at once while m->cls is still stamped and written afterwards, so the
  // operation must have a list of its own.
  clsFree(&list);
  nameIt(m, "Pocket");
  fixStamps(m);
  return m;
}

// Serves both drilling classes. The kind and tap type go into the block and also into the list's
// cycles, because the stream drops the tap variant from the list and the reader takes it back from
// the block.
Mop *makeHoles(int type, int cycleKind, int tapType) {
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  fillPattern(&cycle, sizeof cycle, 4);
  fillPattern(&engRet, sizeof engRet, 6);
  // Set after the fill, which would otherwise leave pattern bytes where a valid cycle kind is
  // needed.
  cycle.cycleKind = cycleKind;
  cycle.tapType = tapType;
  const ClearancePlane clearance = patternClearance(7);
  const MopFeeds feeds = patternFeeds();
  ListContents contents;
  contents.cycleKind = cycleKind;
  contents.tapVariant = tapType;
  ClsList *list = makeFullList(contents);
  Mop *m = nullptr;
  EXPECT_EQ(mopCreateDrill(type, "Holes", nullptr, &cycle, &engRet, &clearance, &feeds, nullptr, list, &m), ST_OK);
  clsFree(&list);
  nameIt(m, type == MOP_TAPPING ? "Tap M6" : "Turn tap");
  fixStamps(m);
  return m;
}

Mop *makeTurning() {
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  fillPattern(&cut, sizeof cut, 8);
  fillPattern(&engRet, sizeof engRet, 9);
  const ClearancePlane od = patternClearance(10), id = patternClearance(11), face = patternClearance(12);
  const MopFeeds feeds = patternFeeds();
  ListContents contents;
  // Not a tapping kind. With 110 or 112 the read would find a lost tap variant that a turning
  // operation has no hole-cycle block to restore from.
  contents.cycleKind = 111;
  ClsList *list = makeFullList(contents);
  Mop *m = nullptr;
  EXPECT_EQ(mopCreateTurn(MOP_TURN_ROUGHING, "Rough OD", nullptr, &cut, &engRet, &od, &id, &face, &feeds, nullptr,
                          list, &m),
            ST_OK);
  clsFree(&list);
  nameIt(m, "Rough OD");
  fixStamps(m);
  return m;
}

// The table move in the list turns the same way as the block (clockwise 1). That agreement is what
// lets the reader put the lost direction back and lets the round trip end with no changed inputs.
Mop *makeRotateTable() {
  const RotateTableParams table{487, 1, -35.5};
  ListContents contents;
  contents.cycleKind = 120;
  contents.rotabl = true;
  contents.clockwise = 1;
  ClsList *list = makeFullList(contents);
  Mop *m = nullptr;
  EXPECT_EQ(mopCreateRotateTable(MOP_ROTATE_TABLE, "Index B", &table, list, &m), ST_OK);
  clsFree(&list);
  nameIt(m, "Index B");
  fixStamps(m);
  return m;
}

// Has no toolpath list. The frame is an origin and three axis vectors, 12 doubles; origin z = 30
// and the first number of the second axis, -1, are the ones checked in the layout test.
Mop *makeCoordSystem() {
  const PlaneFrame frame{{10, 20, 30}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  Mop *m = nullptr;
  EXPECT_EQ(mopCreateCoordSystem(MOP_MACHINING_COORDINATES, "MCS", &frame, &m), ST_OK);
  nameIt(m, "MCS");
  fixStamps(m);
  return m;
}

// Builders are kept as function pointers, so each test makes fresh operations and may modify or
// free them without affecting another test.
struct Sample {
  const char *golden;
  Mop *(*make)();
  int mopClass;
};

Mop *makeDrilling() { return makeHoles(MOP_TAPPING, 110, 14); }
Mop *makeTurnDrilling() { return makeHoles(MOP_TURN_TAPPING, 112, 15); }

// The order is also the order of the records in the combined stream of
// EveryClassRoundTripsByteForByte, which indexes its saved byte strings by it.
const Sample kSamples[] = {
    {"mop_milling.bin", makeMilling, MOP_CLASS_MILLING},
    {"mop_drilling.bin", makeDrilling, MOP_CLASS_DRILLING},
    {"mop_rotate_table.bin", makeRotateTable, MOP_CLASS_SETUP},
    {"mop_coord_system.bin", makeCoordSystem, MOP_CLASS_SETUP},
    {"mop_turning.bin", makeTurning, MOP_CLASS_TURNING},
    {"mop_turn_drilling.bin", makeTurnDrilling, MOP_CLASS_TURN_DRILLING},
};

// Reads one record from the bytes with a budget; the stream position is checked by the caller.
int readMop(const std::string &bytes, int withToolpath, Mop **out, int *toolIndex = nullptr,
            ElemArray *indices = nullptr) {
  TempReader r(bytes);
  const int status = mopRead(&r.reader, withToolpath, toolIndex, indices, out);
  // A successful read must use up the budget exactly, so the string passed in has to hold a single
  // record with nothing after it. On failure the remainder is not checked.
  if (status == ST_OK) {
    EXPECT_EQ(r.reader.remaining, 0u);
  }
  return status;
}

// Entry sizes after the tag, by tag; -6 is counted.
size_t entrySize(const std::string &b, size_t at, int32_t tag) {
  // Sizes add up from the fields: 16 is a double and 8 bytes of unit word, 64 for a circle is
  // eight doubles, 48 for tag 5 is 32 + 4 + 12, and 161 is the fixed 32 + 129 post word. Tag -6
  // depends on its contents: COOLNT with an empty second word has 4 + 6 + 4 + 0 = 14 bytes.
  switch (tag) {
    case 1: return 0;
    case 2: return 16;
    case 3: return 24;
    case 4: return 64;
    case 5: return 48;
    case 6: return 161;
    case 7: case 13: return 64;
    case 8: return 4;
    case 9: return 40;
    case 10: return 48;
    case 11: case 12: return 16;
    case 14: return 8;
    case -6: {
      const size_t major = size_t(i32At(b, at));
      const size_t minor = size_t(i32At(b, at + 4 + major));
      return 8 + major + minor;
    }
    default: ADD_FAILURE() << "tag " << tag; return 0;
  }
}

// The tags of a stored list starting at `at`; *end gets the offset after it.
std::vector<int> tagsOf(const std::string &b, size_t at, size_t *end = nullptr) {
  // An independent walk over the stream that does not use the reader, so an error made equally by
  // reader and writer still shows. The count is the last header word, at offset 432, and entries
  // start at 436.
  const int32_t count = i32At(b, at + 432);
  std::vector<int> tags;
  size_t p = at + 436;
  // The second condition stops the walk at the end of the string, so a wrong count or an unknown
  // tag gives a wrong tag list instead of reading a tag past the end.
  for (int32_t i = 0; i < count && p + 4 <= b.size(); ++i) {
    const int32_t tag = i32At(b, p);
    tags.push_back(tag);
    p += 4 + entrySize(b, p + 4, tag);
  }
  if (end) *end = p;
  return tags;
}

// ---------------------------------------------------------------------------------------------
// Cutter-location list

TEST(ClsArchive, ListLayoutAndEntries) {
  ListContents contents;
  contents.rotabl = true;
  contents.clockwise = 1;
  ListGuard g;
  g.list = makeFullList(contents);
  const std::string b = writeList(g.list);
  expectGolden("cls_full.bin", b);

  // Header: 436 bytes ending in the count.
  EXPECT_EQ(i32At(b, 0), 500);
  EXPECT_EQ(i32At(b, 4), 7);
  EXPECT_EQ(std::string(b.data() + 8, 12), std::string("Rough Pocket"));
  EXPECT_EQ(f64At(b, 264), 1.5);            // origin
  EXPECT_EQ(f64At(b, 288 + 3 * 8), -1.0);    // matrix row 2
  EXPECT_EQ(std::string(b.data() + 360, 6), std::string("EM 0.5"));
  EXPECT_EQ(f64At(b, 392), 0.25);
  EXPECT_EQ(f64At(b, 424), 118.0);
  // MOTION/START and the thread record are left out and not counted.
  size_t end = 0;
  const std::vector<int> tags = tagsOf(b, 0, &end);
  // makeFullList adds 23 records when the table move is included; two of them are not stored,
  // which leaves these 21 tags.
  EXPECT_EQ(tags, (std::vector<int>{-6, -6, 8, 1, 3, 2, 8, 3, 4, 3, 5, 10, 11, 12, 7, 13, 14, 9, -6, 8, -6}));
  // Nothing may follow the last entry. With the count too low, or an entry longer than its table
  // size, the walk would end elsewhere.
  EXPECT_EQ(end, b.size());
  // A few fields: FEDRAT keeps 8 bytes of its unit word, CIRCLE its reserved double, ROTABL no
  // direction, a cycle no tap variant.
  size_t p = 436;
  // Skips two post words, a motion, the rapid and the first point: 436 + 20 + 18 + 8 + 4 + 28 =
  // 514, where the FEDRAT tag stands. Its feed is then at 518 and its unit word at 526.
  for (size_t i = 0; i < 5; ++i) p += 4 + entrySize(b, p + 4, tags[i]);
  EXPECT_EQ(f64At(b, p + 4), 42.5);
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(b.substr(p + 12, 8), std::string("IPM\0\0\0\0\0", 8));
  p += 4 + 16 + 4 + 4 + 4 + 24;   // FEDRAT, MOTION, GOTO
  EXPECT_EQ(i32At(b, p), 4);
  // The reserved double is the eighth of the circle's eight, after centre, axis and radius, hence
  // 7 * 8 = 56 bytes into the payload.
  EXPECT_EQ(f64At(b, p + 4 + 56), 3.75);
}

TEST(ClsArchive, ListRoundTripsByteForByte) {
  ListContents contents;
  contents.rotabl = true;
  ListGuard g, back;
  g.list = makeFullList(contents);
  const std::string b = writeList(g.list);
  ASSERT_EQ(readList(b, &back.list), ST_OK);
  // Holds although MOTION/START moves within the list, since that record is not written at all and
  // its place leaves no trace in the bytes.
  EXPECT_EQ(writeList(back.list), b);

  // The records come back in order, MOTION/START right before the first point and no thread record.
  std::vector<int> expected;
  for (const ClsRecord *r : recordsOf(g.list))
    if (!isMotionStart(r) && r->type != CLS_TURN_THREAD) expected.push_back(r->type);
  // In the source the start mark stood at index 2, before the motion and rapid records. Neither of
  // those is a move that calls for it, so after reading it stands at index 4, directly before the
  // first point at 5.
  expected.insert(expected.begin() + 4, CLS_POST_WORD);
  EXPECT_EQ(typesOf(back.list), expected);
  EXPECT_TRUE(isMotionStart(recordsOf(back.list)[4]));
  EXPECT_EQ(recordsOf(back.list)[5]->type, CLS_GOTO);
  EXPECT_EQ(back.list->stamp, 500);
  EXPECT_EQ(back.list->toolPitch, 0.0);
  EXPECT_STREQ(back.list->toolName, "EM 0.5");
}

TEST(ClsArchive, UnstoredFieldsReadAsZero) {
  ListGuard g, back;
  ASSERT_EQ(clsCreate(&g.list), ST_OK);
  g.list->toolPitch = 1.25;
  ClsRecord *r = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_FEDRAT, g.list, &r), ST_OK);
  // Fills all 12 bytes of the unit word in two parts. The first 8 are stored, including the zero
  // after xyz; "abc" lies beyond them and must come back as zeros.
  std::memcpy(payloadOf<ClsFedrat>(r)->unitWord, "MMPMxyz", 7);
  std::memcpy(payloadOf<ClsFedrat>(r)->unitWord + 8, "abc", 4);
  payloadOf<ClsFedrat>(r)->feedFlag = 1;
  bslistAppend(r, &g.list->records);
  ASSERT_EQ(clsAddCycle(110, 9, 14, 0.5, 20, 0, 0.1, 0, 0, 0, g.list), ST_OK);
  RotateTableParams table{0, 1, 30.0};
  const Point3 c{0, 0, 0};
  ASSERT_EQ(clsAddRotaryTable(0, &c, &table, g.list), ST_OK);
  ASSERT_EQ(clsAllocRecord(CLS_TURN_CYCLE, g.list, &r), ST_OK);
  payloadOf<ClsTurnCycle>(r)->cycle.kind = 112;
  payloadOf<ClsTurnCycle>(r)->cycle.tapVariant = 15;
  payloadOf<ClsTurnCycle>(r)->more[0] = 9.0;
  bslistAppend(r, &g.list->records);
  ASSERT_EQ(clsAddDwell(2.0, g.list), ST_OK);
  payloadOf<ClsDwell>(static_cast<ClsRecord *>(g.list->records)->prev)->reserved = 5.0;

  ASSERT_EQ(readList(writeList(g.list), &back.list), ST_OK);
  const std::vector<ClsRecord *> rs = recordsOf(back.list);
  // Five records went in and five come back: none of these types makes the reader insert a
  // MOTION/START.
  ASSERT_EQ(rs.size(), 5u);
  EXPECT_EQ(back.list->toolPitch, 0.0);
  const auto *fed = payloadOf<ClsFedrat>(rs[0]);
  EXPECT_EQ(std::memcmp(fed->unitWord, "MMPMxyz\0\0\0\0\0", 12), 0);
  EXPECT_EQ(fed->feedFlag, 0);
  EXPECT_EQ(payloadOf<ClsCycle>(rs[1])->tapVariant, 0);
  EXPECT_EQ(payloadOf<ClsCycle>(rs[1])->variant, 9);
  EXPECT_EQ(payloadOf<ClsRotabl>(rs[2])->clockwise, 0);
  EXPECT_EQ(payloadOf<ClsRotabl>(rs[2])->absolute, 1);
  // A stored turning cycle comes back as what it was, with its leading cycle fields.
  ASSERT_EQ(rs[3]->type, CLS_TURN_CYCLE);
  EXPECT_EQ(payloadOf<ClsTurnCycle>(rs[3])->cycle.kind, 112);
  EXPECT_EQ(payloadOf<ClsTurnCycle>(rs[3])->cycle.tapVariant, 0);
  EXPECT_EQ(payloadOf<ClsTurnCycle>(rs[3])->more[0], 0.0);
  EXPECT_EQ(payloadOf<ClsDwell>(rs[4])->seconds, 2.0);
  EXPECT_EQ(payloadOf<ClsDwell>(rs[4])->reserved, 0.0);
}

TEST(ClsArchive, MotionStartIsRestoredBeforeTheFirstMove) {
  // Both columns are in list order but use different codes: a post word in the written column is
  // the start mark itself, while the read column shows it as -1. The cases show the mark is put
  // before a point, arc, helix, spiral, feed-kind or axis point, and not before a motion, rapid,
  // feed rate, cycle, dwell or table move.
  struct Case {
    const char *name;
    std::vector<int> written;    // CLS_POST_WORD here is MOTION/START; 0 a header post word
    std::vector<int> readBack;   // -1 marks MOTION/START
  };
  const std::vector<Case> cases = {
      {"only header", {0, 0, CLS_POST_WORD}, {0, 0}},
      {"empty", {}, {}},
      {"motion first", {0, CLS_POST_WORD, CLS_MOTION, CLS_GOTO}, {0, CLS_MOTION, -1, CLS_GOTO}},
      {"rapid and feed first", {CLS_POST_WORD, CLS_RAPID, CLS_FEDRAT, CLS_CIRCLE}, {CLS_RAPID, CLS_FEDRAT, -1, CLS_CIRCLE}},
      {"helix", {CLS_POST_WORD, CLS_HELIX, CLS_GOTO}, {-1, CLS_HELIX, CLS_GOTO}},
      {"spiral", {CLS_POST_WORD, CLS_CYCLE, CLS_SPIRAL}, {CLS_CYCLE, -1, CLS_SPIRAL}},
      {"colour", {CLS_POST_WORD, CLS_DWELL, CLS_FEED_KIND}, {CLS_DWELL, -1, CLS_FEED_KIND}},
      {"axis point", {CLS_POST_WORD, CLS_ROTABL, CLS_GOTO_AXIS}, {CLS_ROTABL, -1, CLS_GOTO_AXIS}},
      {"no start written", {CLS_GOTO, CLS_GOTO}, {-1, CLS_GOTO, CLS_GOTO}},
  };
  for (const Case &c : cases) {
    ListGuard g, back;
    ASSERT_EQ(clsCreate(&g.list), ST_OK);
    for (int type : c.written) {
      if (type == 0) {
        ASSERT_EQ(clsAddPostWord("MODE", "MILL", g.list), ST_OK);
      } else if (type == CLS_POST_WORD) {
        ASSERT_EQ(clsAddPostWord("MOTION", "START", g.list), ST_OK);
      } else {
        ClsRecord *r = nullptr;
        ASSERT_EQ(clsAllocRecord(type, g.list, &r), ST_OK);
        bslistAppend(r, &g.list->records);
      }
    }
    const std::string b = writeList(g.list);
    ASSERT_EQ(readList(b, &back.list), ST_OK) << c.name;
    std::vector<int> got;
    for (const ClsRecord *r : recordsOf(back.list))
      got.push_back(isMotionStart(r) ? -1 : r->type == CLS_POST_WORD ? 0 : r->type);
    EXPECT_EQ(got, c.readBack) << c.name;
    // The restored mark must not reach the stream again, even in the case that never had one, or
    // repeated saving would alter the file.
    EXPECT_EQ(writeList(back.list), b) << c.name;
  }
}

TEST(ClsArchive, EmptyListAndNullArguments) {
  ListGuard g, back;
  ASSERT_EQ(clsCreate(&g.list), ST_OK);
  const std::string b = writeList(g.list);
  ASSERT_EQ(b.size(), 436u);
  EXPECT_EQ(i32At(b, 432), 0);
  ASSERT_EQ(readList(b, &back.list), ST_OK);
  EXPECT_EQ(back.list->records, nullptr);

  TempWriter w;
  // The list functions treat a null list, writer or reader as nothing to do and report success;
  // only a missing output pointer is a bad argument. The operation functions differ and refuse
  // null inputs, as the MopArchive NullArguments test shows.
  EXPECT_EQ(clsWriteBinary(nullptr, &w.writer), ST_OK);
  EXPECT_EQ(clsWriteBinary(g.list, nullptr), ST_OK);
  EXPECT_EQ(w.bytes(), "");
  ClsList *none = nullptr;
  EXPECT_EQ(clsReadBinary(nullptr, &none), ST_OK);
  EXPECT_EQ(none, nullptr);
  TempReader r(b);
  EXPECT_EQ(clsReadBinary(&r.reader, nullptr), ST_BAD_ARGS);
}

TEST(ClsArchive, PostWordTexts) {
  ListGuard g, back;
  ASSERT_EQ(clsCreate(&g.list), ST_OK);
  ASSERT_EQ(clsAddPostWord("COOLNT", "", g.list), ST_OK);
  // Fields filled to their full width without a terminator go out cut to 31 and 1,023 bytes.
  ClsRecord *r = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_POST_WORD, g.list, &r), ST_OK);
  std::memset(payloadOf<ClsPostWord>(r)->major, 'A', 32);
  std::memset(payloadOf<ClsPostWord>(r)->minor, 'b', 1024);
  bslistAppend(r, &g.list->records);
  const std::string b = writeList(g.list);
  EXPECT_EQ(b.substr(432, 4), le32(2));
  // 4 + 4 + 6 + 4 = 18 bytes: an empty second word is stored as length 0 with no characters and no
  // terminator. The next entry therefore starts at 436 + 18 = 454.
  EXPECT_EQ(b.substr(436, 18), le32(-6) + le32(6) + "COOLNT" + le32(0));
  EXPECT_EQ(i32At(b, 454), -6);
  EXPECT_EQ(i32At(b, 458), 31);
  EXPECT_EQ(i32At(b, 462 + 31), 1023);
  // The second entry has its lengths at 458 and 493 and its texts at 462 and 497, ending at 1,520.
  EXPECT_EQ(b.size(), 462u + 31 + 4 + 1023);
  ASSERT_EQ(readList(b, &back.list), ST_OK);
  const std::vector<ClsRecord *> rs = recordsOf(back.list);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_STREQ(payloadOf<ClsPostWord>(rs[0])->major, "COOLNT");
  EXPECT_STREQ(payloadOf<ClsPostWord>(rs[0])->minor, "");
  EXPECT_EQ(std::string(payloadOf<ClsPostWord>(rs[1])->major), std::string(31, 'A'));
  EXPECT_EQ(std::string(payloadOf<ClsPostWord>(rs[1])->minor), std::string(1023, 'b'));
}

// A header with one entry appended by hand.
std::string listWithEntry(const std::string &entry, int32_t count = 1) {
  // Lets a test place arbitrary bytes after a valid header. The count is taken as given and not
  // derived from the entry, so it can also be negative or too large.
  ListGuard g;
  EXPECT_EQ(clsCreate(&g.list), ST_OK);
  g.list->stamp = 3;
  std::string b = writeList(g.list);
  putI32(b, 432, count);
  return b + entry;
}

TEST(ClsArchive, OlderFixedPostWordIsRead) {
  // Neither field has a terminator, so the reader must bound both copies by width: the first is
  // cut from 32 to 31 characters (6 + 25), and the second keeps all 129 because its place in
  // memory is wider.
  std::string major(32, 'W'), minor(129, 'x');
  std::memcpy(major.data(), "LOADTL", 6);
  ListGuard back;
  ASSERT_EQ(readList(listWithEntry(le32(6) + major + minor), &back.list), ST_OK);
  const std::vector<ClsRecord *> rs = recordsOf(back.list);
  ASSERT_EQ(rs.size(), 1u);
  ASSERT_EQ(rs[0]->type, CLS_POST_WORD);
  EXPECT_EQ(std::string(payloadOf<ClsPostWord>(rs[0])->major), "LOADTL" + std::string(25, 'W'));
  EXPECT_EQ(std::string(payloadOf<ClsPostWord>(rs[0])->minor), minor);
}

TEST(ClsArchive, HeaderTextsAtFullWidthAreTerminated) {
  ListGuard g, back;
  ASSERT_EQ(clsCreate(&g.list), ST_OK);
  std::memset(g.list->name, 'N', sizeof g.list->name);
  std::memset(g.list->toolName, 'T', sizeof g.list->toolName);
  ClsRecord *r = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_FEED_KIND, g.list, &r), ST_OK);
  std::memset(payloadOf<ClsFeedKindMark>(r)->word, 'C', 32);
  bslistAppend(r, &g.list->records);
  ASSERT_EQ(readList(writeList(g.list), &back.list), ST_OK);
  EXPECT_EQ(std::string(back.list->name), std::string(255, 'N'));
  EXPECT_EQ(std::string(back.list->toolName), std::string(31, 'T'));
  // Index 1, not 0: the feed-kind mark is a record before which the reader inserts MOTION/START,
  // so the restored mark takes the first place.
  EXPECT_EQ(std::string(payloadOf<ClsFeedKindMark>(recordsOf(back.list)[1])->word), std::string(31, 'C'));
}

TEST(ClsArchive, DamagedEntriesAreRefused) {
  const std::string word = le32(-6) + le32(6) + "MOTION" + le32(5) + "START";
  struct Case {
    const char *name;
    std::string stream;
  };
  // Each case breaks one rule. Lengths 32 and 1024 are the first values that leave no room for a
  // terminator, and 23 bytes is one short of a point. After an unknown tag the reader cannot find
  // the next entry, as the size depends on the tag, so the good entry behind it does not rescue
  // the list.
  const std::vector<Case> cases = {
      {"major length negative", listWithEntry(le32(-6) + le32(-1) + le32(0))},
      {"major length 32", listWithEntry(le32(-6) + le32(32) + std::string(32, 'A') + le32(0))},
      {"minor length 1024", listWithEntry(le32(-6) + le32(1) + "A" + le32(1024) + std::string(1024, 'b'))},
      {"minor length huge", listWithEntry(le32(-6) + le32(1) + "A" + le32(INT_MAX))},
      {"unknown tag 0", listWithEntry(le32(0) + le32(1))},
      {"unknown tag 15", listWithEntry(le32(15) + std::string(64, '\0'))},
      {"unknown tag then a good entry", listWithEntry(le32(99) + word, 2)},
      {"count negative", listWithEntry(word, -1)},
      {"count beyond the stream", listWithEntry(word, INT_MAX)},
      {"entry cut short", listWithEntry(le32(3) + std::string(23, '\0'))},
      {"one entry missing", listWithEntry(word, 2)},
      // Moves with a coordinate that is not a number.
      {"goto x NaN", listWithEntry(le32(3) + le64(NAN) + le64(0) + le64(0))},
      {"goto z infinite", listWithEntry(le32(3) + le64(0) + le64(0) + le64(-INFINITY))},
      {"circle radius infinite",
       listWithEntry(le32(4) + std::string(24, '\0') + le64(0) + le64(0) + le64(1) + le64(INFINITY) + le64(0))},
      {"tool axis k NaN", listWithEntry(le32(10) + std::string(24, '\0') + le64(0) + le64(0) + le64(NAN))},
  };
  for (const Case &c : cases) {
    ClsList *out = nullptr;
    EXPECT_EQ(readList(c.stream, &out), ST_READ_FAILED) << c.name;
    // A refused read must leave the output pointer null even if some entries were read before the
    // damage; nothing here would free a partial list.
    EXPECT_EQ(out, nullptr) << c.name;
  }
  // Stamps outside 0 .. 2^30.
  for (int32_t stamp : {-1, (1 << 30) + 1, INT_MIN}) {
    std::string b = listWithEntry("", 0);
    putI32(b, 0, stamp);
    ClsList *out = nullptr;
    EXPECT_EQ(readList(b, &out), ST_READ_FAILED) << stamp;
    EXPECT_EQ(out, nullptr);
  }
}

TEST(ClsArchive, WriteFailuresAreReported) {
  ListGuard g;
  g.list = makeFullList(ListContents{});
  // A stream that cannot seek cannot take the count.
  int fds[2];
  // The count is filled in at offset 432 once the entries are known, which needs a seek, and a
  // pipe has none. The read end stays open until the writer is closed, because writing to a pipe
  // without a reader raises SIGPIPE and would end the test program.
  ASSERT_EQ(pipe(fds), 0);
  SafeWriter piped;
  piped.file = fdopen(fds[1], "wb");
  ASSERT_NE(piped.file, nullptr);
  EXPECT_EQ(clsWriteBinary(g.list, &piped), ST_WRITE_FAILED);
  EXPECT_EQ(piped.failed, ST_WRITE_FAILED);
  std::fclose(piped.file);
  // Only the read end is closed directly; fdopen handed the write end to the stream, and fclose
  // has closed it already.
  close(fds[0]);
  // A stream that takes no bytes.
  SafeWriter readOnly;
  readOnly.file = std::fopen("/dev/null", "rb");
  ASSERT_NE(readOnly.file, nullptr);
  EXPECT_EQ(clsWriteBinary(g.list, &readOnly), ST_WRITE_FAILED);
  std::fclose(readOnly.file);
  // Writes to /dev/full fail for lack of space, but the device does not exist on all systems, so
  // this part runs only where it can be opened. With buffering the error may appear as late as a
  // flush, and any negative status is accepted.
  if (access("/dev/full", W_OK) == 0) {
    SafeWriter full;
    full.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(full.file, nullptr);
    EXPECT_LT(clsWriteBinary(g.list, &full), 0);
    std::fclose(full.file);
  }
}

// ---------------------------------------------------------------------------------------------
// Operation record

TEST(MopArchive, EveryClassRoundTripsByteForByte) {
  // Collects all six records back to back. Reading them in turn shows that each read stops exactly
  // at the end of its own record, which separate files could not show.
  TempWriter section;
  std::vector<std::string> records;
  for (const Sample &s : kSamples) {
    MopGuard m(s.make());
    ASSERT_EQ(mopGetClass(m.mop), s.mopClass);
    records.push_back(writeMop(m.mop, 1, 3, {4, 0, 17}));
    expectGolden(s.golden, records.back());
    ASSERT_EQ(mopWrite(&section.writer, 1, m.mop, 3, Indices({4, 0, 17}).array), ST_OK);
  }
  // Read the records back in turn from one stream and write them again.
  const std::string all = section.bytes();
  TempReader r(all);
  size_t i = 0;
  for (const Sample &s : kSamples) {
    MopGuard back;
    Indices indices;
    int toolIndex = -1;
    ASSERT_EQ(mopRead(&r.reader, 1, &toolIndex, indices.array, &back.mop), ST_OK) << s.golden;
    // For set-up operations toolIndex is still -1 here, and the bytes match all the same, because
    // that class stores neither a tool index nor region indices.
    EXPECT_EQ(writeMop(back.mop, 1, toolIndex, {4, 0, 17}), records[i]) << s.golden;
    if (s.mopClass != MOP_CLASS_SETUP) {
      EXPECT_EQ(toolIndex, 3);
      ASSERT_EQ(indices.array->count, 3);
      EXPECT_EQ(static_cast<int32_t *>(indices.array->data)[2], 17);
    } else {
      EXPECT_EQ(toolIndex, -1);
      EXPECT_EQ(indices.array->count, 0);
    }
    // Up to date as it was written: the toolpath keeps the operation's stamp.
    EXPECT_EQ(mopGetChangedInputs(back.mop) & MOP_CHANGED_TOOLPATH, 0) << s.golden;
    // Reading gives the operation a snapshot but does not attach a tool; the caller gets the
    // stored tool index to find it with.
    EXPECT_NE(back.mop->snapshot, nullptr);
    EXPECT_EQ(back.mop->tool, nullptr);
    ++i;
  }
  EXPECT_EQ(r.reader.remaining, 0u);
}

TEST(MopArchive, BlocksComeBackAsHeld) {
  for (const Sample &s : kSamples) {
    MopGuard m(s.make()), back;
    ASSERT_EQ(readMop(writeMop(m.mop), 1, &back.mop), ST_OK) << s.golden;
    const Mop *a = m.mop, *b = back.mop;
    EXPECT_STREQ(a->name, b->name);
    EXPECT_STREQ(a->notes, b->notes);
    EXPECT_STREQ(a->partName, b->partName);
    EXPECT_STREQ(a->outputPath, b->outputPath);
    EXPECT_STREQ(a->postName, b->postName);
    EXPECT_EQ(a->type, b->type);
    EXPECT_EQ(b->stamp, kStamp);
    // Two blocks match if both are absent or both are present with equal bytes. A block that
    // exists on one side only fails, since the pointers then differ. Comparing raw memory also
    // covers the bytes after a text's terminator.
    auto same = [](const void *x, const void *y, size_t n) {
      return x && y ? std::memcmp(x, y, n) == 0 : x == y;
    };
    if (s.mopClass != MOP_CLASS_SETUP) {
      EXPECT_EQ(b->toolStamp, 498);
    }
    EXPECT_TRUE(same(a->millParams, b->millParams, sizeof(MillParamsBlock))) << s.golden;
    EXPECT_TRUE(same(a->holeCycle, b->holeCycle, sizeof(HoleCycleParams))) << s.golden;
    EXPECT_TRUE(same(a->holeEngRet, b->holeEngRet, sizeof(HoleEngRetParams))) << s.golden;
    EXPECT_TRUE(same(a->clearance, b->clearance, sizeof(ClearancePlane))) << s.golden;
    EXPECT_TRUE(same(a->feeds, b->feeds, sizeof(MopFeeds))) << s.golden;
    EXPECT_TRUE(same(a->turnParams, b->turnParams, sizeof(TurnParamsBlock))) << s.golden;
    EXPECT_TRUE(same(a->turnClearance, b->turnClearance, sizeof(TurnClearances))) << s.golden;
    EXPECT_TRUE(same(a->rotateTable, b->rotateTable, sizeof(RotateTableParams))) << s.golden;
    EXPECT_TRUE(same(a->frame, b->frame, sizeof(PlaneFrame))) << s.golden;
    if (a->regions) {
      ASSERT_NE(b->regions, nullptr);
      EXPECT_EQ(b->regions->stamp, 497);
      // Only the stamp of the regions is restored in the operation. The links stay null, and the
      // indices are handed out through the separate array.
      EXPECT_EQ(b->regions->links, nullptr);
    }
    EXPECT_EQ(a->cls != nullptr, b->cls != nullptr);
  }
}

TEST(MopArchive, RecordLayout) {
  // Milling without a toolpath: 4,609 + 4n bytes.
  MopGuard mill(makeMilling());
  const std::string b = writeMop(mill.mop, 0, 9, {5, 6});
  // With two indices the record ends as count at 4597, indices at 4601 and 4605, region stamp at
  // 4609 and toolpath flag at 4613, giving 4,617 bytes.
  ASSERT_EQ(b.size(), 4609u + 8);
  EXPECT_EQ(i32At(b, 0), kStamp);
  EXPECT_EQ(std::string(b.data() + 4), "Pocket");
  // All classes share the first 1,841 bytes: a 4-byte stamp, 259 for the name, 4 for the type,
  // 1,025 for the notes, 259, 257 and 33 for the other three texts.
  EXPECT_EQ(i32At(b, 263), MOP_POCKETING_2D);
  EXPECT_EQ(std::string(b.data() + 267), "First line\r\nSecond line");
  EXPECT_EQ(std::string(b.data() + 1292), "Bracket");
  EXPECT_EQ(std::string(b.data() + 1551), "/tmp/out");
  EXPECT_EQ(std::string(b.data() + 1808), "FANUC 3X");
  EXPECT_EQ(i32At(b, 1841), 9);
  EXPECT_EQ(i32At(b, 1845), 498);
  EXPECT_EQ(i32At(b, 1849), 481);                                   // MillCutParams first
  EXPECT_EQ(b.substr(1849 + 840, 300), std::string(300, '\0'));     // reserved area
  // 1849 + 840 + 300 = 2989. The engage/retract block and its reserved area then take 692 bytes up
  // to 3681, and the clearance takes 56 + 300 up to 4037.
  EXPECT_EQ(i32At(b, 2989), 482);                                   // MillEngRetParams
  EXPECT_EQ(i32At(b, 3681), 473);                                   // clearance
  EXPECT_EQ(i32At(b, 4037), 496);                                   // feeds
  EXPECT_EQ(std::string(b.data() + 4037 + 16), "SFM");
  EXPECT_EQ(i32At(b, 4597), 2);
  EXPECT_EQ(i32At(b, 4601), 5);
  EXPECT_EQ(i32At(b, 4605), 6);
  EXPECT_EQ(i32At(b, 4609), 497);                                   // region stamp
  EXPECT_EQ(i32At(b, 4613), 0);                                     // no toolpath

  // Turning: no reserved area between the cut block and the engage/retract block.
  MopGuard turn(makeTurning());
  const std::string t = writeMop(turn.mop, 0, 0, {});
  // Comes to 5,029 bytes. The three clearances each take 56 + 300 = 356, so the first is at 3389
  // and the third at 3389 + 712 = 4101.
  ASSERT_EQ(t.size(), 1841u + 8 + 928 + 312 + 300 + 3 * (56 + 300) + 560 + 4 + 4 + 4);
  EXPECT_EQ(i32At(t, 1849), 485);
  EXPECT_EQ(i32At(t, 1849 + 84), turn.mop->turnParams->cut.useContainment);
  EXPECT_EQ(f64At(t, 1849 + 88), turn.mop->turnParams->cut.containZ1);
  EXPECT_EQ(i32At(t, 1849 + 928), 486);
  EXPECT_EQ(i32At(t, 1849 + 928 + 312 + 300), 480);                // outer clearance
  EXPECT_EQ(i32At(t, 1849 + 928 + 312 + 300 + 2 * 356), 482);      // face clearance

  // Drilling: cycle, engage/retract, clearance, each with its reserved area.
  MopGuard drill(makeDrilling());
  const std::string d = writeMop(drill.mop, 0, 0, {1});
  ASSERT_EQ(d.size(), 1841u + 8 + 112 + 300 + 24 + 300 + 56 + 300 + 560 + 4 + 4 + 4 + 4);
  EXPECT_EQ(i32At(d, 1849 + 4), 110);
  EXPECT_EQ(i32At(d, 1849 + 60), 14);
  // 412 is the 112-byte cycle block and its 300 reserved bytes. With one index the closing four
  // words are count, index, region stamp and flag.
  EXPECT_EQ(i32At(d, 1849 + 412), 484);

  // Set-up: 16 bytes of rotate-table fields or the 12 doubles of the frame, one reserved area.
  MopGuard table(makeRotateTable());
  const std::string r = writeMop(table.mop, 0);
  ASSERT_EQ(r.size(), 1841u + 16 + 300 + 4);
  EXPECT_EQ(i32At(r, 1841), 487);
  EXPECT_EQ(i32At(r, 1845), 1);
  EXPECT_EQ(f64At(r, 1849), -35.5);
  MopGuard mcs(makeCoordSystem());
  const std::string c = writeMop(mcs.mop, 1);
  // Written with the toolpath requested, yet just the 4-byte flag follows the reserved area, as
  // this operation has no list.
  ASSERT_EQ(c.size(), 1841u + 96 + 300 + 4);
  EXPECT_EQ(f64At(c, 1841 + 16), 30.0);
  EXPECT_EQ(f64At(c, 1841 + 48), -1.0);

  // A type of no class stores no class part.
  mcs.mop->type = 999;
  // 1,841 shared bytes and the flag. The operation still holds its frame, so the type alone
  // decides which class part is written.
  EXPECT_EQ(writeMop(mcs.mop).size(), 1845u);
  MopGuard unknown;
  ASSERT_EQ(readMop(writeMop(mcs.mop), 1, &unknown.mop), ST_OK);
  EXPECT_EQ(unknown.mop->type, 999);
}

TEST(MopArchive, ToolpathFlag) {
  MopGuard m(makeMilling());
  const std::string without = writeMop(m.mop, 0);
  EXPECT_EQ(i32At(without, without.size() - 4), 0);
  MopGuard back;
  ASSERT_EQ(readMop(without, 1, &back.mop), ST_OK);
  EXPECT_EQ(back.mop->cls, nullptr);

  // A stored toolpath read without withToolpath is passed over; the next record follows.
  const std::string with = writeMop(m.mop, 1);
  ASSERT_GT(with.size(), without.size() + 436);
  // The first record carries a list and the second none. If skipping left the stream anywhere but
  // at the end of the list, the second name would not be read correctly.
  TempReader r(with + without);
  MopGuard first, second;
  ASSERT_EQ(mopRead(&r.reader, 0, nullptr, nullptr, &first.mop), ST_OK);
  EXPECT_EQ(first.mop->cls, nullptr);
  ASSERT_EQ(mopRead(&r.reader, 0, nullptr, nullptr, &second.mop), ST_OK);
  EXPECT_STREQ(second.mop->name, "Pocket");
  EXPECT_EQ(r.reader.remaining, 0u);

  // A flag other than 0 or 1 is damage.
  std::string bad = without;
  putI32(bad, bad.size() - 4, 2);
  Mop *out = nullptr;
  EXPECT_EQ(readMop(bad, 1, &out), ST_READ_FAILED);
  EXPECT_EQ(out, nullptr);
}

TEST(MopArchive, RegionIndices) {
  MopGuard m(makeMilling());
  // Wide elements: only their first 4 bytes are stored; read back zero-padded.
  Indices wide({7, -2}, 8);
  TempWriter w;
  ASSERT_EQ(mopWrite(&w.writer, 0, m.mop, 1, wide.array), ST_OK);
  const std::string b = w.bytes();
  EXPECT_EQ(b.size(), 4609u + 8);
  // Starts with an entry in it to show that reading replaces the array's contents and does not
  // append to them.
  Indices back({99}, 8);
  MopGuard read;
  int toolIndex = 0;
  ASSERT_EQ(readMop(b, 0, &read.mop, &toolIndex, back.array), ST_OK);
  ASSERT_EQ(back.array->count, 2);
  const auto *e = static_cast<const int32_t *>(back.array->data);
  EXPECT_EQ(e[0], 7);
  // The second half of each element is zero and not the 0xEE it was written from. For -2 it is
  // also zero, so the padding is not a sign extension, and code reading an element as a 64-bit
  // integer would not see -2.
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[2], -2);
  EXPECT_EQ(e[3], 0);
  EXPECT_EQ(toolIndex, 1);

  // No indices: count 0, the region stamp still follows.
  const std::string none = writeMop(m.mop, 0, 0, {});
  EXPECT_EQ(i32At(none, 4597), 0);
  EXPECT_EQ(i32At(none, 4601), 497);
  TempWriter w2;
  ASSERT_EQ(mopWrite(&w2.writer, 0, m.mop, 0, nullptr), ST_OK);
  // A null index array and an empty one give identical records.
  EXPECT_EQ(w2.bytes(), none);

  // Elements narrower than an index.
  Indices narrow({}, 2);
  MopGuard never;
  TempReader r(none);
  // A 2-byte element cannot hold a stored index, so the array is refused before an operation is
  // made, even though this record contains no indices.
  EXPECT_EQ(mopRead(&r.reader, 0, nullptr, narrow.array, &never.mop), ST_BAD_ARGS);
  EXPECT_EQ(never.mop, nullptr);
}

TEST(MopArchive, LostListFieldsComeBackFromTheBlocks) {
  // Rotate table: the direction of the table move is the block's direction.
  MopGuard table(makeRotateTable()), tableBack;
  ASSERT_EQ(readMop(writeMop(table.mop), 1, &tableBack.mop), ST_OK);
  int rotabls = 0;
  // The list stores no direction, and a plain list read gives 0 for it. The value 1 here can
  // therefore only have come from the operation's block.
  for (ClsRecord *r : recordsOf(tableBack.mop->cls))
    if (r->type == CLS_ROTABL) {
      EXPECT_EQ(payloadOf<ClsRotabl>(r)->clockwise, 1);
      ++rotabls;
    }
  EXPECT_EQ(rotabls, 1);
  EXPECT_EQ(mopGetChangedInputs(tableBack.mop), 0);

  // Tapping: the tap variant is the block's tap type, for both cycle records.
  for (Mop *(*make)() : {makeDrilling, makeTurnDrilling}) {
    MopGuard holes(make()), back;
    ASSERT_EQ(readMop(writeMop(holes.mop), 1, &back.mop), ST_OK);
    int cycles = 0;
    for (ClsRecord *r : recordsOf(back.mop->cls))
      if (r->type == CLS_CYCLE || r->type == CLS_TURN_CYCLE) {
        EXPECT_EQ(payloadOf<ClsCycle>(r)->tapVariant, holes.mop->holeCycle->tapType);
        ++cycles;
      }
    // Both the drilling and the turning cycle in the list have to be found; with a count of zero
    // the check inside the loop would pass without testing anything.
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(back.mop->cls->stamp, back.mop->stamp);
  }
}

TEST(MopArchive, LostListFieldsWithoutABlockMarkTheToolpathOutOfDate) {
  struct Case {
    const char *name;
    Mop *(*make)();
    int recordType;
    int kind;
  };
  const std::vector<Case> cases = {
      {"table move in a milling list", makeMilling, CLS_ROTABL, 0},
      {"tap cycle in a milling list", makeMilling, CLS_CYCLE, 110},
      {"tap cycle in a turning list", makeTurning, CLS_TURN_CYCLE, 112},
      {"tap cycle in a table list", makeRotateTable, CLS_CYCLE, 112},
      {"table move in a drilling list", makeDrilling, CLS_ROTABL, 0},
  };
  for (const Case &c : cases) {
    MopGuard m(c.make());
    if (c.recordType == CLS_ROTABL) {
      RotateTableParams table{0, 0, 15.0};
      const Point3 centre{0, 0, 0};
      ASSERT_EQ(clsAddRotaryTable(0, &centre, &table, m.mop->cls), ST_OK);
    } else {
      ClsRecord *r = nullptr;
      ASSERT_EQ(clsAllocRecord(c.recordType, m.mop->cls, &r), ST_OK);
      payloadOf<ClsCycle>(r)->kind = c.kind;
      bslistAppend(r, &m.mop->cls->records);
    }
    // Makes sure the operation is up to date before it is written, so the change seen afterwards
    // comes from reading. Adding the record to the list directly does not alter the list's stamp.
    ASSERT_EQ(mopGetChangedInputs(m.mop) & MOP_CHANGED_TOOLPATH, 0) << c.name;
    const std::string b = writeMop(m.mop);
    MopGuard back;
    ASSERT_EQ(readMop(b, 1, &back.mop), ST_OK) << c.name;
    EXPECT_NE(mopGetChangedInputs(back.mop) & MOP_CHANGED_TOOLPATH, 0) << c.name;
    // The mark is made by giving the list a stamp older than the operation's; there is no separate
    // flag for it in the record.
    EXPECT_LT(back.mop->cls->stamp, back.mop->stamp) << c.name;
    // Nothing else changes.
    std::string again = writeMop(back.mop);
    // The list is the last part of the record, so its size subtracted from the total gives its
    // start, where its stamp is the first word. Putting the stamp back to 500 must then make the
    // two records equal.
    const size_t listAt = b.size() - writeList(m.mop->cls).size();
    putI32(again, listAt, kStamp);
    EXPECT_EQ(again, b) << c.name;
  }
  // A drilling operation whose block is no longer a tapping cycle cannot give the tap variant.
  MopGuard holes(makeDrilling()), back;
  // The list keeps its tapping cycles of kind 110, but the block now describes kind 100, so its
  // tap type no longer applies to them.
  holes.mop->holeCycle->cycleKind = 100;
  ASSERT_EQ(readMop(writeMop(holes.mop), 1, &back.mop), ST_OK);
  EXPECT_NE(mopGetChangedInputs(back.mop) & MOP_CHANGED_TOOLPATH, 0);
}

TEST(MopArchive, TextsAtFullWidthAreTerminated) {
  MopGuard m(makeCoordSystem()), back;
  std::memset(m.mop->name, 'n', sizeof m.mop->name);
  std::memset(m.mop->notes, 'o', sizeof m.mop->notes);
  std::memset(m.mop->partName, 'p', sizeof m.mop->partName);
  std::memset(m.mop->outputPath, 'q', sizeof m.mop->outputPath);
  std::memset(m.mop->postName, 'r', sizeof m.mop->postName);
  ASSERT_EQ(readMop(writeMop(m.mop), 1, &back.mop), ST_OK);
  // Each text comes back one character shorter than its field, the last byte being given to the
  // terminator: 259 becomes 258, and 1,025 becomes 1,024.
  EXPECT_EQ(std::string(back.mop->name), std::string(258, 'n'));
  EXPECT_EQ(std::string(back.mop->notes), std::string(1024, 'o'));
  EXPECT_EQ(std::string(back.mop->partName), std::string(258, 'p'));
  EXPECT_EQ(std::string(back.mop->outputPath), std::string(256, 'q'));
  EXPECT_EQ(std::string(back.mop->postName), std::string(32, 'r'));

  MopGuard f(makeMilling()), fBack;
  std::memset(f.mop->feeds->surfaceSpeedText, 's', 32);
  ASSERT_EQ(readMop(writeMop(f.mop), 1, &fBack.mop), ST_OK);
  EXPECT_EQ(std::string(fBack.mop->feeds->surfaceSpeedText), std::string(31, 's'));
}

TEST(MopArchive, MissingBlocksGoOutAsZeroImages) {
  MopGuard m(makeTurning());
  std::free(m.mop->turnParams);
  // The pointer must be cleared after the free, or writing would read released memory and the
  // guard would free it again.
  m.mop->turnParams = nullptr;
  std::free(m.mop->feeds);
  m.mop->feeds = nullptr;
  const std::string b = writeMop(m.mop, 0);
  MopGuard full(makeTurning());
  ASSERT_EQ(b.size(), writeMop(full.mop, 0).size());
  // The block's space is still written, so later offsets do not move when a block is absent.
  EXPECT_EQ(b.substr(1849, 928 + 312), std::string(928 + 312, '\0'));
  MopGuard back;
  ASSERT_EQ(readMop(b, 1, &back.mop), ST_OK);
  // A missing block does not stay missing over a round trip: the reader returns a block filled
  // with zeros, and code that tests the pointer for null will see a difference.
  ASSERT_NE(back.mop->turnParams, nullptr);
  EXPECT_EQ(back.mop->turnParams->cut.stamp, 0);
}

TEST(MopArchive, NullArguments) {
  TempWriter w;
  MopGuard m(makeMilling());
  EXPECT_EQ(mopWrite(&w.writer, 1, nullptr, 0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(mopWrite(nullptr, 1, m.mop, 0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(w.bytes(), "");
  Mop *out = nullptr;
  EXPECT_EQ(mopRead(nullptr, 1, nullptr, nullptr, &out), ST_BAD_ARGS);
  TempReader r(writeMop(m.mop));
  EXPECT_EQ(mopRead(&r.reader, 1, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(MopArchive, WriteFailureIsReported) {
  MopGuard m(makeTurning());
  SafeWriter readOnly;
  readOnly.file = std::fopen("/dev/null", "rb");
  ASSERT_NE(readOnly.file, nullptr);
  EXPECT_EQ(mopWrite(&readOnly, 1, m.mop, 0, nullptr), ST_WRITE_FAILED);
  std::fclose(readOnly.file);
}

// ---------------------------------------------------------------------------------------------
// Hostile streams

// Every record cut short at every length fails cleanly and hands nothing out.
TEST(MopArchive, ShortStreamsAreRefused) {
  // Runs over every budget from 0 up to one byte less than the record, so each field of each class
  // is cut at its start and in its middle. One reader is reused, as only the limit changes.
  for (const Sample &s : kSamples) {
    MopGuard m(s.make());
    const std::string b = writeMop(m.mop, 1, 3, {4, 0, 17});
    TempReader r(b);
    for (size_t budget = 0; budget < b.size(); ++budget) {
      r.reset(budget);
      Mop *out = nullptr;
      Indices indices({8});
      int toolIndex = -5;
      ASSERT_EQ(mopRead(&r.reader, 1, &toolIndex, indices.array, &out), ST_READ_FAILED) << s.golden << " " << budget;
      ASSERT_EQ(out, nullptr);
      // The two side outputs behave differently on failure: the tool index keeps the caller's
      // value, while the index array is emptied, even with a budget of 0.
      ASSERT_EQ(toolIndex, -5);
      ASSERT_EQ(indices.array->count, 0);
    }
    // The file itself ends early.
    TempReader cut(b.substr(0, b.size() - 1));
    // Lifts the limit out of the way, so the refusal has to come from the short read at the end of
    // the file and not from the budget check.
    cut.reset(UINT64_MAX);
    Mop *out = nullptr;
    EXPECT_EQ(mopRead(&cut.reader, 1, nullptr, nullptr, &out), ST_READ_FAILED);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(MopArchive, DamagedFieldsAreRefused) {
  MopGuard m(makeMilling());
  const std::string b = writeMop(m.mop, 1, 0, {1, 2});
  // With two region indices the fixed part is 4,609 + 4 * 2 = 4,617 bytes, and the list's header
  // starts right after the flag. Changing the index list above would move this offset and the
  // region stamp's.
  const size_t listAt = 4609 + 8;
  struct Case {
    const char *name;
    size_t at;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"operation stamp", 0, -1},
      {"tool stamp", 1845, (1 << 30) + 1},
      {"block stamp", 1849, -7},
      {"feeds stamp", 4037, INT_MIN},
      {"region count negative", 4597, -1},
      {"region count beyond the stream", 4597, INT_MAX},
      {"region stamp", 4609, -2},
      {"list stamp", listAt, -3},
      {"list count", listAt + 432, INT_MAX},
      {"first entry tag", listAt + 436, 77},
      {"first post-word length", listAt + 440, 32},
  };
  for (const Case &c : cases) {
    std::string bad = b;
    putI32(bad, c.at, c.value);
    Mop *out = nullptr;
    EXPECT_EQ(readMop(bad, 1, &out), ST_READ_FAILED) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

// Random damage never crashes, leaks or hands out a half-read operation.
TEST(MopArchive, RandomDamageIsHandled) {
  // A fixed seed repeats the same damage on each run of a build, so a failing round can be found
  // again.
  std::mt19937 random(20240611);
  for (const Sample &s : kSamples) {
    MopGuard m(s.make());
    const std::string b = writeMop(m.mop, 1, 3, {4, 0, 17});
    TempReader r(b);
    for (int round = 0; round < 600; ++round) {
      std::string bad = b;
      // Even rounds overwrite one to four single bytes, and odd rounds place a whole word. The
      // words sit at limits the reader checks, such as 31 and 32 for text lengths and 2^30 and one
      // more for stamps.
      if (round % 2 == 0) {
        const int flips = 1 + int(random() % 4);
        for (int k = 0; k < flips; ++k) bad[random() % bad.size()] = char(random() & 0xff);
      } else {
        // A count, length, tag or stamp-like word at any offset.
        static const int32_t kWords[] = {-1, -6, 0, 1, 2, 6, 13, 15, 31, 32, 1023, 1024, 1 << 30, (1 << 30) + 1,
                                         INT_MAX, INT_MIN};
        // The largest offset is size - 4, so the word always fits inside the record.
        putI32(bad, random() % (bad.size() - 3), kWords[random() % std::size(kWords)]);
      }
      // The damaged copy has the same length as the original, so it covers the previous round's
      // bytes completely. The rewind before writing, and the one in reset before reading, are
      // required when one stream switches between the two.
      std::rewind(r.file);
      std::fwrite(bad.data(), 1, bad.size(), r.file);
      r.reset(bad.size());
      Mop *out = nullptr;
      // Odd rounds read the toolpath and even rounds pass over it, which exercises both ways
      // through the list.
      const int status = mopRead(&r.reader, int(round & 1), nullptr, nullptr, &out);
      // Either outcome is allowed, since damage may fall on bytes such as a name that carry no
      // rule. What must hold is the pairing: success comes with a complete operation, and failure
      // with a negative status and a null pointer.
      if (status == ST_OK) {
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out->snapshot, nullptr);
        mopFree(&out);
      } else {
        ASSERT_LT(status, 0);
        ASSERT_EQ(out, nullptr);
      }
    }
  }
}

}  // namespace
