/*
 * Loads the tagged, length-prefixed sections of part files of versions 1.0 to 4.0 and turns their
 * old parameter encodings into the current ones. A version picks a generation; one loop then walks
 * the sections, gathers the results in a Read and hands them to the caller's pointers after the
 * walk has succeeded. Operation records name tools and curves by position, so those sections must
 * precede the operations in the stream, and the units must precede what takes defaults from them.
 * Field lists say where stored values land in a parameter block. Conversion runs last, because it
 * needs the bound tools and the units.
 */
#include "machining/archive_sections.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GeomArchive.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/mesharchive.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/StockArchive.h"
#include "machining/Tool.h"
#include "machining/archive.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "milling/path.h"
#include "trace/trace_record.h"

namespace {

// Both widths include the terminator that FieldIn::text puts in the last byte, so a name keeps at
// most 258 characters.
constexpr size_t kNameBytes = 259;
constexpr size_t kNotesBytes = 1025;
constexpr double kZero = 1e-14;
constexpr int kMaxStamp = 1 << 30;   // the change counter never goes beyond it

// Versions such as 2.54 have no exact binary form, so they are matched within a tolerance instead
// of with ==.
bool isVersion(double version, double v) { return std::fabs(version - v) < 1e-9; }

// ---- Fields

// Fields read within the reader's budget with a sticky status; doubles must be finite and
// stamps in range, as in every record reader of ours.
struct FieldIn {
  // Borrowed; its budget bounds what the fields may consume.
  BinReader *r;
  // The first failure stays. Later number reads then leave their targets as they were, so a caller
  // can chain many reads and test the status once at the end.
  int status = ST_OK;
  void i32(int32_t &v) {
    if (status == ST_OK) status = binReadInt32(r, &v);
  }
  void f64(double &v) {
    if (status == ST_OK) status = binReadDouble(r, &v);
    if (status == ST_OK && !std::isfinite(v)) fail();
  }
  void stamp(int32_t &v) {
    i32(v);
    // Handing the stamp to the counter doubles as the range check: a negative answer marks the
    // record as damaged.
    if (status == ST_OK && TRIRaiseStampCounter(v) < 0) fail();
  }
  void text(char *field, size_t size) {
    if (status == ST_OK) status = binReadBytes(r, field, size);
    // Done even when the read failed or was skipped, so the field can be used as a string on every
    // path. The size must be at least 1.
    field[size - 1] = '\0';
  }
  void ignore(int doubles, int ints) {
    // Widened to 64 bits before multiplying. For example, 25 doubles and 25 ints skip 25 * 8 + 25
    // * 4 = 300 bytes.
    if (status == ST_OK) status = binSkip(r, static_cast<uint64_t>(doubles) * 8 + static_cast<uint64_t>(ints) * 4);
  }
  void fail() {
    if (status == ST_OK) status = STATUS_ERR(ST_READ_FAILED);
  }
};

// Reads the fields a list names into their offsets of a block image, in list order. A field is
// an offset and its width: "i" an int32, "d" a double, "x" a double read and dropped, "cN" N
// characters (kept terminated). The int32 at offset 0 is the block's stamp.
void readFields(FieldIn &in, const char *list, void *image, size_t size) {
  // Trace of "16c32": strtoul gives offset 16 and stops at the 'c', which becomes the kind; the
  // second strtoul gives the width 32, and 32 characters land at bytes + 16. "32i" ends after the
  // kind and puts 4 bytes at offset 32.
  auto *bytes = static_cast<unsigned char *>(image);
  const char *p = list;
  // Stopping at the first failure leaves the remaining fields at what the image held before, zero
  // or a default.
  while (in.status == ST_OK && *p) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char *end = nullptr;
    const size_t offset = std::strtoul(p, &end, 10);
    p = end;
    const char kind = *p++;
    if (kind == 'i') {
      int32_t v = 0;
      // Offset 0 goes through the stamp check, so an out-of-range stamp fails the whole block.
      offset == 0 ? in.stamp(v) : in.i32(v);
      // A number that would not fit the image is still consumed from the stream, which keeps the
      // following fields in step.
      if (offset + sizeof v <= size) std::memcpy(bytes + offset, &v, sizeof v);
    } else if (kind == 'd' || kind == 'x') {
      // Both kinds consume 8 bytes and must be finite; 'x' differs just in not storing the value.
      double v = 0;
      in.f64(v);
      if (kind == 'd' && offset + sizeof v <= size) std::memcpy(bytes + offset, &v, sizeof v);
    } else {   // 'c'
      const size_t n = std::strtoul(p, &end, 10);
      p = end;
      if (offset + n <= size) in.text(reinterpret_cast<char *>(bytes + offset), n);
    }
  }
}

// Values inside a block image by offset.
int32_t geti(const void *image, size_t offset) {
  int32_t v = 0;
  // Copying the bytes avoids the alignment and aliasing rules that a cast pointer would have to
  // meet. The offset is not checked, so the caller must keep it inside the block.
  std::memcpy(&v, static_cast<const unsigned char *>(image) + offset, sizeof v);
  return v;
}
double getd(const void *image, size_t offset) {
  double v = 0;
  std::memcpy(&v, static_cast<const unsigned char *>(image) + offset, sizeof v);
  return v;
}
void seti(void *image, size_t offset, int32_t v) {
  std::memcpy(static_cast<unsigned char *>(image) + offset, &v, sizeof v);
}
void setd(void *image, size_t offset, double v) {
  std::memcpy(static_cast<unsigned char *>(image) + offset, &v, sizeof v);
}

// ---- Field lists of the old operation records

// Generations of the operation record.
enum class Rec { V1, V2, V3, V4 };

// The order of a list is the order of the values in the stream, not of the offsets. Moving an
// entry shifts every value read after it.
constexpr const char *kCutV1 =
    "0i 8d 16d 24d 32i 40d 56i 60i 64i 72d 80d 96i 104d 176d 184d 196i 200d 208d 216d 256d 264d 272d 300i 304d "
    "312d 320i 328i 336d 344i 352d 360i 364i";
// Adds 168, 172, 192, 280, 288, 296 and 324 to the V1 fields. The 324 entry stands last because
// its value comes last in the stream.
constexpr const char *kCutV2 =
    "0i 8d 16d 24d 32i 40d 56i 60i 64i 72d 80d 96i 104d 168i 172i 176d 184d 192i 196i 200d 208d 216d 256d 264d "
    "272d 280i 288d 296i 300i 304d 312d 320i 328i 336d 344i 352d 360i 364i 324i";
// Same sequence as V2, but offset 40 is read and dropped, so the default of 1.0 set beforehand
// survives.
constexpr const char *kCutV3 =
    "0i 8d 16d 24d 32i 40x 56i 60i 64i 72d 80d 96i 104d 168i 172i 176d 184d 192i 196i 200d 208d 216d 256d 264d "
    "272d 280i 288d 296i 300i 304d 312d 320i 328i 336d 344i 352d 360i 364i 324i";
// Starts with the V2 sequence, keeps the stored value at offset 40, and goes on with the fields V4
// added.
constexpr const char *kCutV4 =
    "0i 8d 16d 24d 32i 40d 56i 60i 64i 72d 80d 96i 104d 168i 172i 176d 184d 192i 196i 200d 208d 216d 256d 264d "
    "272d 280i 288d 296i 300i 304d 312d 320i 328i 336d 344i 352d 360i 364i 324i 376i 408d 384d 400d 432d 440d "
    "424d 736d 744d 752d 760d 380i 416i 448i 232d 240d 800d 808d 88d";
// Separate from the main list because 20 reserved doubles lie between the two in the stream.
constexpr const char *kCutV4Tail = "224i 248i";

constexpr const char *kEngRetV1 =
    "0i 4i 8d 16d 24d 32d 72i 80d 88d 96d 104d 144i 152d 168d 176d 228i 232d 240d 248d 296i 304d 312d 320i 328d "
    "336d 344d 352d 360d 368d 380i";
// Read straight after kEngRetV1, which serves all four generations; the V3 and V4 lists hold just
// what follows it.
constexpr const char *kEngRetV3 = "184d 160d";
constexpr const char *kEngRetV4 = "184d 160d 224i 376i 384d 192i 200d 208d 216d";

constexpr const char *kHoleCycle = "0i 4i 8d 16i 24d 32i 36i 40d 48d 64i 68i 72d 80i";
constexpr const char *kHoleEngRet = "0i 4i 8d 16d";
constexpr const char *kClearance = "0i 4i 8d 16d 24d 32d 40d 48d";
constexpr const char *kFeeds =
    "0i 8d 16c32 48d 56c32 128d 88d 184d 136d 192d 120d 200d 152d 160i 208d 216c32 248d 256d 264d";

// The reserved values after a block: {doubles, ints} by generation.
struct Ignore {
  // Counts of 8-byte and 4-byte values, not byte sizes.
  int d, i;
};
Ignore reservedOf(Rec rec) {
  switch (rec) {
    case Rec::V1: return {0, 0};
    case Rec::V4: return {25, 25};
    // V2 and V3: 10 * 8 + 10 * 4 = 120 bytes, against 300 for V4.
    default: return {10, 10};
  }
}

template <typename T>
int allocZeroed(T **out) {
  // A block that is already there is kept, which lets addMissingBlocks ask for every needed block
  // without wiping those read from the file.
  if (*out) return ST_OK;
  *out = static_cast<T *>(std::calloc(1, sizeof(T)));
  return *out ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
}

// Reads the cut block and then the engage/retract block, each followed by its generation's
// reserved values. Single reads need no check, since the sticky status is returned at the end. The
// caller frees the operation on failure.
int readMillBlocks(FieldIn &in, Rec rec, int units, Mop *mop) {
  int status = allocZeroed(&mop->millParams);
  if (status != ST_OK) return status;
  MillCutParams &cut = mop->millParams->cut;
  MillEngRetParams &engRet = mop->millParams->engRet;
  switch (rec) {
    case Rec::V1:
      readFields(in, kCutV1, &cut, sizeof cut);
      // Replaces whatever the file stored at offset 40; it has to follow readFields, which writes
      // that offset too.
      setd(&cut, 40, 1.0);
      readFields(in, kEngRetV1, &engRet, sizeof engRet);
      break;
    case Rec::V2:
      readFields(in, kCutV2, &cut, sizeof cut);
      // One int fewer than the area after the second block: 116 bytes here, 120 there.
      in.ignore(10, 9);
      setd(&cut, 40, 1.0);
      readFields(in, kEngRetV1, &engRet, sizeof engRet);
      in.ignore(10, 10);
      break;
    case Rec::V3: {
      // Must come before the reads, because it clears the whole block. Fields the record lacks
      // then keep their defaults and the stored ones overwrite theirs.
      mopSetMissingDefaults(units, &cut);
      readFields(in, kCutV3, &cut, sizeof cut);
      in.ignore(10, 0);
      // The reference tool's index: the current block holds no reference tool, so it is dropped.
      int32_t referenceTool = 0;
      in.i32(referenceTool);
      // Together with the index just read, this makes ten ints after the ten reserved doubles.
      in.ignore(0, 9);
      readFields(in, kEngRetV1, &engRet, sizeof engRet);
      readFields(in, kEngRetV3, &engRet, sizeof engRet);
      in.ignore(8, 10);
      break;
    }
    case Rec::V4:
      // As for V3, defaults first, then the stored fields on top. Offsets 392 and 364, for
      // example, differ here: 392 is in no V4 list and keeps its default, while 364 is
      // overwritten.
      mopSetMissingDefaults(units, &cut);
      readFields(in, kCutV4, &cut, sizeof cut);
      in.ignore(20, 0);
      // The two tail ints sit between the reserved doubles and the reserved ints, so the skip has
      // to be split around them.
      readFields(in, kCutV4Tail, &cut, sizeof cut);
      in.ignore(0, 22);
      readFields(in, kEngRetV1, &engRet, sizeof engRet);
      readFields(in, kEngRetV4, &engRet, sizeof engRet);
      in.ignore(21, 24);
      break;
  }
  return in.status;
}

// Reads the cycle block and the hole engage/retract block. It is reached for V3 and V4 records; V1
// and V2 records are all read as milling.
int readHoleBlocks(FieldIn &in, Rec rec, Mop *mop) {
  int status = allocZeroed(&mop->holeCycle);
  if (status == ST_OK) status = allocZeroed(&mop->holeEngRet);
  if (status != ST_OK) return status;
  // In V3 the first reserved area is one int shorter than the second, 116 against 120 bytes, so
  // the two skips cannot share one value.
  const Ignore skip = rec == Rec::V4 ? Ignore{25, 25} : Ignore{10, 9};
  readFields(in, kHoleCycle, mop->holeCycle, sizeof *mop->holeCycle);
  in.ignore(skip.d, skip.i);
  readFields(in, kHoleEngRet, mop->holeEngRet, sizeof *mop->holeEngRet);
  const Ignore skip2 = rec == Rec::V4 ? Ignore{25, 25} : Ignore{10, 10};
  in.ignore(skip2.d, skip2.i);
  return in.status;
}

// The tool at the position in the list; none beyond it.
ToolRef *toolAt(ToolList tools, int32_t index) {
  // Positions count from 0. A negative one, such as the -1 of a record without a tool, gives no
  // tool.
  if (!tools || index < 0) return nullptr;
  auto *head = static_cast<ToolListNode *>(tools);
  ToolListNode *node = head;
  for (int32_t i = 0; i < index; ++i) {
    node = node->next;
    // The list is a ring, so coming back to the head means the index is past the end. With three
    // tools, index 2 stops on the last node and index 3 returns to the head.
    if (node == head) return nullptr;
  }
  // The tool stays owned by the list; the operation merely points to it.
  return node->data;
}

// The same ring walk as toolAt, but it gives the node, so that the caller can tell a missing
// position from a node and then take its trace.
const TraceListNode *curveAt(TraceList curves, int32_t index) {
  if (!curves || index < 0) return nullptr;
  auto *head = static_cast<const TraceListNode *>(curves);
  const TraceListNode *node = head;
  for (int32_t i = 0; i < index; ++i) {
    node = node->next;
    if (node == head) return nullptr;
  }
  return node;
}

// Clearance, feeds and regions: the tail of every tooled record.
int readCommonTail(FieldIn &in, Rec rec, TraceList curves, Mop *mop) {
  int status = allocZeroed(&mop->clearance);
  if (status == ST_OK) status = allocZeroed(&mop->feeds);
  if (status == ST_OK) status = allocZeroed(&mop->regions);
  if (status != ST_OK) return status;
  // V1 has no reserved values after the clearance, V2 and V3 have 60 bytes and V4 has 300. This
  // differs from reservedOf, which applies after the feeds.
  const Ignore clearanceSkip = rec == Rec::V1 ? Ignore{0, 0} : rec == Rec::V4 ? Ignore{25, 25} : Ignore{5, 5};
  readFields(in, kClearance, mop->clearance, sizeof *mop->clearance);
  in.ignore(clearanceSkip.d, clearanceSkip.i);
  readFields(in, kFeeds, mop->feeds, sizeof *mop->feeds);
  const Ignore feedsSkip = reservedOf(rec);
  in.ignore(feedsSkip.d, feedsSkip.i);
  int32_t count = 0;
  in.i32(count);
  if (in.status != ST_OK) return in.status;
  // Checked before the loop, at 4 bytes per index, so a damaged count cannot start a long run of
  // reads and allocations.
  if (binCheckCount(in.r, count, 4) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  for (int32_t k = 0; k < count; ++k) {
    int32_t index = 0;
    in.i32(index);
    if (in.status != ST_OK) return in.status;
    const TraceListNode *curve = curveAt(curves, index);
    // An index that names no curve is dropped after it has been consumed. The operation may
    // therefore end up with fewer regions than the file lists, without an error.
    if (!curve) continue;
    auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
    if (!link) return STATUS_ERR(ST_NO_MEMORY);
    // A new node has to be a ring of one before it is appended to another ring.
    link->next = link->prev = link;
    // Shares the trace with the curve list instead of copying it, so the operation must not
    // outlive the curves.
    link->trace = curve->trace;
    bslistAppend(link, &mop->regions->links);
  }
  // The region stamp follows the indices in the stream, so it cannot be read before the loop.
  in.stamp(mop->regions->stamp);
  return in.status;
}

// Gives the operation every block its class needs that the file did not hold, zero-filled (a
// set-up frame is the world frame): later code relies on them.
int addMissingBlocks(Mop *mop) {
  int status = ST_OK;
  // After the first failed allocation the remaining requests do nothing, and that first status is
  // returned.
  auto need = [&status](auto **block) {
    if (status == ST_OK) status = allocZeroed(block);
  };
  switch (mopGetClassOfType(mop->type)) {
    case MOP_CLASS_MILLING:
      need(&mop->millParams), need(&mop->clearance), need(&mop->feeds), need(&mop->regions);
      break;
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURN_DRILLING:
      need(&mop->holeCycle), need(&mop->holeEngRet), need(&mop->clearance), need(&mop->feeds),
          need(&mop->regions);
      break;
    case MOP_CLASS_TURNING:
      // The old records hold no turning blocks, so for a turning operation in V3 or V4 all four of
      // these are created here.
      need(&mop->turnParams), need(&mop->turnClearance), need(&mop->feeds), need(&mop->regions);
      break;
    case MOP_CLASS_SETUP:
      if (mop->type == MOP_ROTATE_TABLE) need(&mop->rotateTable);
      // A frame read from a V4 record is kept. V3 set-up records store no frame, so theirs becomes
      // the world frame here.
      if ((mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) && !mop->frame) {
        need(&mop->frame);
        if (status == ST_OK) *mop->frame = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      }
      break;
    default:
      break;
  }
  return status;
}

// Reads one record into a new operation: common head, class part, optional toolpath, then the
// snapshot and missing blocks. *out is written on success alone; after any failure past the
// allocation the partly built operation is freed. Parameters keep their old encoding until
// mopUpgradeParameters runs.
int readRecord(Rec rec, int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out) {
  if (!stream || !stream->file || !out) return STATUS_ERR(ST_BAD_ARGS);
  Mop *mop = nullptr;
  int status = allocZeroed(&mop);
  if (status != ST_OK) return status;
  FieldIn in{stream};
  in.stamp(mop->stamp);
  in.text(mop->name, kNameBytes);
  in.i32(mop->type);
  if (rec == Rec::V4) in.text(mop->notes, kNotesBytes);
  // Stays -1 for records that store no index, and toolAt then leaves the operation without a tool.
  int32_t toolIndex = -1;
  status = in.status;
  if (status == ST_OK && (rec == Rec::V1 || rec == Rec::V2)) {
    // Every record of these versions is a milling record.
    in.i32(toolIndex);
    in.stamp(mop->toolStamp);
    status = in.status;
    if (status == ST_OK) status = readMillBlocks(in, rec, units, mop);
    if (status == ST_OK) status = readCommonTail(in, rec, curves, mop);
  } else if (status == ST_OK) {
    switch (mopGetClassOfType(mop->type)) {
      case MOP_CLASS_MILLING:
      case MOP_CLASS_DRILLING:
      case MOP_CLASS_TURN_DRILLING: {
        int32_t blockKind = 0;
        in.i32(toolIndex);
        in.stamp(mop->toolStamp);
        // This value, not the operation's type, decides which blocks follow: 1 for milling, 2 or 5
        // for hole making. With another value the common tail follows at once, and
        // addMissingBlocks supplies what the type needs.
        in.i32(blockKind);
        status = in.status;
        if (status == ST_OK && blockKind == 1) status = readMillBlocks(in, rec, units, mop);
        if (status == ST_OK && (blockKind == 2 || blockKind == 5)) status = readHoleBlocks(in, rec, mop);
        if (status == ST_OK) status = readCommonTail(in, rec, curves, mop);
        break;
      }
      case MOP_CLASS_SETUP:
        // V3 stores the table fields for every set-up type. V4 stores them for a rotate-table
        // operation, a frame for the two coordinate types, and nothing but the reserved area for
        // the rest.
        if (rec == Rec::V3 || mop->type == MOP_ROTATE_TABLE) {
          if ((status = allocZeroed(&mop->rotateTable)) != ST_OK) break;
          in.stamp(mop->rotateTable->stamp);
          in.i32(mop->rotateTable->direction);
          in.f64(mop->rotateTable->angle);
        } else if (mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) {
          if ((status = allocZeroed(&mop->frame)) != ST_OK) break;
          PlaneFrame &f = *mop->frame;
          for (Point3 *p : {&f.origin, &f.xAxis, &f.yAxis, &f.zAxis}) in.f64(p->x), in.f64(p->y), in.f64(p->z);
        }
        // The reserved area is present even when no fields came before it: 60 bytes in V3, 300 in
        // V4.
        rec == Rec::V3 ? in.ignore(5, 5) : in.ignore(25, 25);
        status = in.status;
        break;
      default:
        break;   // no turning record existed
    }
  }
  int32_t hasToolpath = 0;
  if (status == ST_OK) {
    in.i32(hasToolpath);
    status = in.status;
  }
  if (status == ST_OK && hasToolpath == 1) {
    // A stored toolpath is read even when not wanted, so the stream stays in step.
    ClsList *list = nullptr;
    // Reads from the same budgeted reader as the fields, so the list must start exactly where the
    // flag ended; a wrong skip above would show up here.
    status = clsReadBinary(stream, &list);
    if (status == ST_OK && withToolpath)
      mop->cls = list;
    else
      clsFree(&list);
  }
  // Done after the stream reads, so a damaged record fails before these extra allocations.
  if (status == ST_OK) status = stockSnapshotCreate(&mop->snapshot);
  if (status == ST_OK) status = addMissingBlocks(mop);
  if (status != ST_OK) {
    mopFree(&mop);
    return status;
  }
  // An index beyond the tool list is not an error; the operation is simply left without a tool.
  mop->tool = toolAt(tools, toolIndex);
  *out = mop;
  return ST_OK;
}

// ---- Parameter conversion

int mapValue(int32_t v, std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
  // The first match ends the search, so pairs do not chain: with {0, 1} and {1, 2}, an old 0
  // becomes 1, not 2.
  for (const auto &[from, to] : pairs)
    if (v == from) return to;
  // A value without a pair is already valid in the new numbering and passes unchanged.
  return v;
}

// Renumbers the int at offset 144: 0 to 1, 1 to 2, 6 to 7 and 7 to 8. Not repeatable: a second run
// would turn the new 1 into 2.
void upgradeEngageInMaterial(MillEngRetParams *e) {
  seti(e, 144, mapValue(geti(e, 144), {{0, 1}, {1, 2}, {6, 7}, {7, 8}}));
}
// Renumbers the int at offset 4: 0 to 1, 3 to 4 and 4 to 5. A second run would move a new 4 on to
// 5.
void upgradeEngageKind(MillEngRetParams *e) { seti(e, 4, mapValue(geti(e, 4), {{0, 1}, {3, 4}, {4, 5}})); }

// The radius the step conversions take from the operation's tool; false without one.
bool toolRadius(const ToolRef *ref, double *r) {
  if (!ref || !ref->tool) return false;
  // *r is written just when the result is true; a turning tool gives its tip radius.
  switch (ref->kind) {
    case TOOL_KIND_MILL: *r = static_cast<const MillTool *>(ref->tool)->radius; return true;
    case TOOL_KIND_DRILL: *r = static_cast<const DrillTool *>(ref->tool)->radius; return true;
    case TOOL_KIND_TURN: *r = static_cast<const TurnTool *>(ref->tool)->tipRadius; return true;
    default: return false;
  }
}

// ---- Section reading

enum class Gen { V1, V2, V3, V4 };

// The caller's destinations and filters. A null destination means that the section is not wanted:
// it is passed over, not read. Leaving out units also means that operations and machine defaults
// are built with units 0. The members are filled by position in the archiveRead functions, so
// their order matters.
struct Outputs {
  int *units;
  GeomSet **geometry;
  Stock **stock;
  const int *toolKinds;
  int toolKindCount;
  ToolList *tools;
  TraceList *curves;
  int withToolpath;
  const int *types;
  int typeCount;
  MopList **operations;
  MachineDef **machine;
};

// What the sections gave; freed unless handed over.
struct Read {
  // Tells a stored 0 from a file without a units section; in the second case the caller's value is
  // left alone.
  bool hasUnits = false;
  int units = 0;
  GeomSet *geometry = nullptr;
  Stock *stock = nullptr;
  ToolList tools = nullptr;
  TraceList curves = nullptr;
  MopList *operations = nullptr;
  MachineDef *machine = nullptr;
  ~Read() {
    mopListFree(&operations);   // before the tools and curves they point to
    geomFree(&geometry);
    stockFree(&stock);
    ToolFreeList(&tools);
    traceFreeList(&curves);
    MachineFree(&machine);
  }
};

// Names a section for the warning. Unknown tags are skipped without failing, so of the tags that
// reach the default, the machine's is the one left.
const char *sectionName(int tag) {
  switch (tag) {
    case ARCHIVE_TAG_UNITS: return "units";
    case ARCHIVE_TAG_GEOMETRY: return "part geometry";
    case ARCHIVE_TAG_STOCK: return "stock";
    case ARCHIVE_TAG_TOOLS: return "tools";
    case ARCHIVE_TAG_CURVES: return "curves";
    case ARCHIVE_TAG_OPERATIONS: return "operations";
    default: return "machine";
  }
}

// V1 stores a bare mesh, which is wrapped in a new set; later generations store a set. Either is
// merged into what earlier geometry sections gave, so several sections add up.
int readGeometrySection(Gen gen, double version, BinReader *r, Read &rd) {
  GeomSet *set = nullptr;
  int status = ST_OK;
  if (gen == Gen::V1) {
    Mesh *mesh = nullptr;
    status = mesharchiveReadTopology(r, &mesh);
    if (status == ST_OK) status = geomCreate(0, GEOM_KIND_OTHER, &set);
    if (status == ST_OK) status = geomAddMesh(mesh, set);
    // On success the mesh belongs to the set, so it is freed here on failure alone.
    if (status != ST_OK) meshFree(&mesh);
  } else if (gen == Gen::V2) {
    status = GeomArchiveReadOld(r, &set);
  } else {
    status = GeomArchiveRead(version, r, &set);
  }
  if (status == ST_OK && set) status = geomMerge(&set, &rd.geometry);
  geomFree(&set);
  return status;
}

// Reads into a local first: a failed section leaves the stock of an earlier one in place, while a
// successful one replaces it.
int readStockSection(Gen gen, double version, BinReader *r, Read &rd) {
  Stock *stock = nullptr;
  const int status = gen == Gen::V1   ? StockArchiveReadV1(r, &stock)
                     : gen == Gen::V2 ? StockArchiveReadV2(r, &stock)
                                      : StockArchiveRead(version, r, &stock);
  if (status != ST_OK) return status;
  stockFree(&rd.stock);
  rd.stock = stock;
  return ST_OK;
}

// Positions are resolved against the tools and curves gathered from this file so far, not against
// the caller's lists. A later operations section replaces the list of an earlier one.
int readOperationsSection(Gen gen, double version, BinReader *r, const Outputs &o, Read &rd) {
  MopList *list = nullptr;
  const int status =
      mopReadList(version, rd.units, r, o.withToolpath, rd.tools, rd.curves, &list, o.types, o.typeCount);
  // A section with a count of 0 succeeds without giving a list, and an earlier list is then kept.
  if (status != ST_OK || !list) return status;
  if (gen == Gen::V1 && list->used) {
    // Lists older than their operation are brought level with it.
    const auto *first = static_cast<const RingNode *>(list->used);
    const RingNode *node = first;
    do {
      Mop *mop = nullptr;
      // The elements of the list are pointers to operations, so what is copied out of the node is
      // the pointer, not the operation.
      std::memcpy(&mop, node->data, sizeof mop);
      if (mop && mop->cls && mop->cls->stamp < mop->stamp) mop->cls->stamp = mop->stamp;
      node = node->next;
    } while (node != first);
  }
  mopListFree(&rd.operations);
  rd.operations = list;
  return ST_OK;
}

int readSection(Gen gen, double version, FILE *f, const int header[2], const Outputs &o, Read &rd) {
  BinReader r;
  // The budget is the smaller of the stated length and what the file still holds. With a length of
  // 1000 and 400 bytes left it is 400. When the rest cannot be told (negative), the stated length
  // is used.
  const int64_t left = fileioBytesLeft(f);
  const uint64_t length = static_cast<uint64_t>(header[1]);
  binReaderInit(&r, f, left >= 0 && static_cast<uint64_t>(left) < length ? static_cast<uint64_t>(left) : length);
  switch (header[0]) {
    case ARCHIVE_TAG_UNITS: {
      // Nothing has been consumed at this point; readSections moves past the section by its
      // length.
      if (!o.units) return ST_OK;
      int32_t units = 0;
      const int status = binReadInt32(&r, &units);
      if (status != ST_OK) return status;
      rd.units = units;
      rd.hasUnits = true;
      return ST_OK;
    }
    case ARCHIVE_TAG_GEOMETRY:
      return o.geometry ? readGeometrySection(gen, version, &r, rd) : ST_OK;
    case ARCHIVE_TAG_STOCK:
      return o.stock ? readStockSection(gen, version, &r, rd) : ST_OK;
    case ARCHIVE_TAG_TOOLS: {
      if (!o.tools) return ST_OK;
      ToolList list = nullptr;
      // The tool readers take the FILE itself and not the budgeted reader; the seek in
      // readSections puts the position right afterwards.
      const int status = gen == Gen::V1 || gen == Gen::V2
                             ? ToolReadListOld(f, o.toolKinds, o.toolKindCount, &list)
                             : ToolReadList(version, f, o.toolKinds, o.toolKindCount, &list);
      if (status != ST_OK) return status;
      // Several tool sections add up, and an operation's tool index counts through all of them in
      // file order.
      bslistAppendList(list, &rd.tools);
      return ST_OK;
    }
    case ARCHIVE_TAG_CURVES: {
      if (!o.curves) return ST_OK;
      TraceList list = nullptr;
      const int status = traceListRead(gen == Gen::V1 ? 1.0 : version, &r, &list);
      if (status != ST_OK) return status;
      bslistAppendList(list, &rd.curves);
      return ST_OK;
    }
    case ARCHIVE_TAG_OPERATIONS:
      return o.operations ? readOperationsSection(gen, version, &r, o, rd) : ST_OK;
    case ARCHIVE_TAG_MACHINE: {
      // A machine section in a V1 or V2 file is passed over and is not reported as damaged.
      if (gen == Gen::V1 || gen == Gen::V2 || !o.machine) return ST_OK;
      MachineDef *machine = nullptr;
      const int status = MachineRead(&r, &machine);
      if (status != ST_OK) {
        MachineFree(&machine);
        return status;
      }
      MachineFree(&rd.machine);
      rd.machine = machine;
      return ST_OK;
    }
    // An unknown tag counts as success, so it neither stops the load nor appears in the warning.
    default:
      return ST_OK;
  }
}

// The machine of a 2.5 to 3.0 file whose machine section could not be read: the defaults, a
// three-axis machine with rotary axes along X and Y.
int resetMachine(Read &rd) {
  // Drops a machine from an earlier section as well. The defaults depend on the units read so far,
  // or on 0 when there are none yet.
  MachineFree(&rd.machine);
  const int status = MachineCreate(rd.units, &rd.machine);
  if (status != ST_OK) return status;
  rd.machine->kind = 0;
  rd.machine->rotaryCentreA = {0, 0, 0};
  rd.machine->rotaryAxisA = {1, 0, 0};
  rd.machine->rotaryCentreB = {0, 0, 0};
  rd.machine->rotaryAxisB = {0, 1, 0};
  return ST_OK;
}

void warnSkipped(const std::vector<int> &tags) {
  if (tags.empty()) return;
  std::string names;
  for (int tag : tags) {
    const char *name = sectionName(tag);
    // A section that failed twice is named once: tools, curves, tools gives "tools, curves". The
    // substring test works because no section name contains another; a new name must keep that
    // true.
    if (names.find(name) != std::string::npos) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  const std::string text = "The part file is damaged: these sections could not be read and were left out (saving "
                           "the part will not keep them): " + names + ".";
  WriteLogLine(text.c_str());
  ShowUserMessage(HOST_MESSAGE_WARNING, text.c_str());
}

// Walks the sections, finds the newest stamp, then hands over. Results stay in rd until the walk
// ends, so an early return leaves the caller's data as it was and rd's destructor frees what was
// gathered.
int readSections(Gen gen, double version, FILE *f, const Outputs &o) {
  if (!f) return STATUS_ERR(ST_BAD_ARGS);
  Read rd;
  std::vector<int> skipped;
  int header[2] = {};
  // Fewer than 8 remaining bytes count as the normal end. A section whose length runs past the end
  // of the file also ends here: the seek goes beyond the end and the next header cannot be read.
  while (archiveReadChunkHeader(f, header)) {
    // A negative length would move the position backwards and could repeat sections endlessly.
    if (header[1] < 0) return STATUS_ERR(ST_BAD_SECTION);
    // Taken right after the header, since the length counts from there.
    const off_t start = ftello(f);
    if (start < 0) return STATUS_ERR(ST_READ_FAILED);
    const int status = readSection(gen, version, f, header, o, rd);
    if (status != ST_OK) {
      // In V1 a section that fails ends the load. Later generations note the tag, go on with the
      // next section and warn at the end.
      if (gen == Gen::V1) return status;
      skipped.push_back(header[0]);
      // V4 is left out: when its machine section fails, no default machine is made and an earlier
      // result stays.
      if (header[0] == ARCHIVE_TAG_MACHINE && gen == Gen::V3) {
        const int reset = resetMachine(rd);
        if (reset != ST_OK) return reset;
      }
    }
    // The next section starts where this one's length says, however much its reader took.
    if (fseeko(f, start + static_cast<off_t>(header[1]), SEEK_SET) != 0) return STATUS_ERR(ST_READ_FAILED);
  }
  warnSkipped(skipped);

  // -1 means that nothing carried a stamp, and the counter is then not raised here. If the newest
  // stamp is 41 the counter is raised with 42; at kMaxStamp the stamp itself is used, to stay in
  // range.
  int newest = -1;
  auto take = [&newest](int stamp) {
    if (stamp > newest) newest = stamp;
  };
  if (rd.geometry) take(rd.geometry->stamp);
  if (gen == Gen::V1 && o.geometry && *o.geometry) take((*o.geometry)->stamp);
  if (rd.stock) take(rd.stock->stamp);
  if (rd.tools) take(ToolListGetNewestStamp(rd.tools));
  if (rd.curves) take(traceListGetNewestStamp(rd.curves));
  if (rd.operations) take(mopListGetNewestStamp(rd.operations));

  // Hand over.
  if (rd.geometry) {
    // The one step of the hand-over that can fail, so it comes first, before the caller's other
    // data is touched.
    const int status = geomMerge(&rd.geometry, o.geometry);
    if (status != ST_OK) return status;
  }
  // Stamps given from now on are newer than everything read.
  if (newest >= 0) TRIRaiseStampCounter(newest < kMaxStamp ? newest + 1 : newest);
  // No null check is needed here or below: readSection fills a member of rd only when the matching
  // destination was given.
  if (rd.hasUnits) *o.units = rd.units;
  if (rd.stock) {
    // Stock, operations and machine replace what the caller had, while geometry is merged and
    // tools and curves are appended.
    stockFree(o.stock);
    *o.stock = rd.stock;
    // Cleared so that rd's destructor does not free what the caller now owns; the same holds for
    // the members below.
    rd.stock = nullptr;
  }
  if (rd.operations) {
    mopListFree(o.operations);
    *o.operations = rd.operations;
    rd.operations = nullptr;
  }
  if (rd.machine) {
    MachineFree(o.machine);
    *o.machine = rd.machine;
    rd.machine = nullptr;
  }
  if (rd.tools) bslistAppendList(rd.tools, o.tools);
  // The nodes now belong to the caller's ring. Operations handed over above point at these tools,
  // so freeing them here would leave dangling pointers.
  rd.tools = nullptr;
  if (rd.curves) bslistAppendList(rd.curves, o.curves);
  rd.curves = nullptr;
  return ST_OK;
}

}  // namespace

// ---- Section framing

int archiveReadChunkHeader(FILE *stream, int header[2]) {
  // Returns 1 or 0, not a status code, so it can drive a loop directly.
  if (!stream || !header) return 0;
  BinReader r;
  // A budget of exactly the two int32 values of a header.
  binReaderInit(&r, stream, 8);
  int32_t tag = 0, length = 0;
  if (binReadInt32(&r, &tag) != ST_OK || binReadInt32(&r, &length) != ST_OK) return 0;
  // Stored after both reads have succeeded, so a partial header changes nothing. The sign of the
  // length is not checked here; the users of the header do that.
  header[0] = tag;
  header[1] = length;
  return 1;
}

// Writes the tag and then the length, in the order archiveReadChunkHeader expects. Every failure,
// null arguments included, comes back as the one write error.
int archiveWriteChunkHeader(FILE *stream, const int header[2]) {
  if (!stream || !header) return STATUS_ERR(ST_WRITE_FAILED);
  SafeWriter w;
  w.file = stream;
  if (binWriteInt32(&w, header[0]) != ST_OK || binWriteInt32(&w, header[1]) != ST_OK)
    return STATUS_ERR(ST_WRITE_FAILED);
  return ST_OK;
}

// Moves relative to the current position, so it must be called right after the header was read,
// before any of the section's content is consumed.
int archiveSkipChunk(FILE *stream, const int header[2]) {
  if (!stream || !header) return STATUS_ERR(ST_BAD_ARGS);
  if (header[1] < 0) return STATUS_ERR(ST_BAD_SECTION);
  if (fseeko(stream, static_cast<off_t>(header[1]), SEEK_CUR) != 0) return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

// ---- Section readers

int archiveReadV1(FILE *stream, int *units, GeomSet **geometry, Stock **stock, const int *toolKinds,
                  int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath, const int *types,
                  int typeCount, MopList **operations) {
  // The null at the end stands for the machine, so a machine section is ignored. The version is
  // fixed at 1.0.
  const Outputs o{units, geometry, stock, toolKinds, toolKindCount, tools, curves, withToolpath, types, typeCount,
                  operations, nullptr};
  return readSections(Gen::V1, 1.0, stream, o);
}

// The version is passed on because this generation covers two record layouts: mopReadList reads a
// 1.5 file with V1 records and a 2.0 file with V2 records.
int archiveReadV2(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations) {
  const Outputs o{units, geometry, stock, toolKinds, toolKindCount, tools, curves, withToolpath, types, typeCount,
                  operations, nullptr};
  return readSections(Gen::V2, version, stream, o);
}

// Differs from V4 in one respect at section level: an unreadable machine section is replaced by a
// default machine.
int archiveReadV3(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations, MachineDef **machine) {
  const Outputs o{units, geometry, stock, toolKinds, toolKindCount, tools, curves, withToolpath, types, typeCount,
                  operations, machine};
  return readSections(Gen::V3, version, stream, o);
}

int archiveReadV4(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                  const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves, int withToolpath,
                  const int *types, int typeCount, MopList **operations, MachineDef **machine) {
  const Outputs o{units, geometry, stock, toolKinds, toolKindCount, tools, curves, withToolpath, types, typeCount,
                  operations, machine};
  return readSections(Gen::V4, version, stream, o);
}

// Chooses the reader by version and then converts the operations. The single-generation readers
// called directly leave the old encodings in place. A version outside the list gives
// ST_NOT_PART_FILE without touching the stream.
int archiveReadOldFile(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                       const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves,
                       int withToolpath, const int *types, int typeCount, MopList **operations,
                       MachineDef **machine) {
  int status = ST_OK;
  if (isVersion(version, 1.0))
    status = archiveReadV1(stream, units, geometry, stock, toolKinds, toolKindCount, tools, curves, withToolpath,
                           types, typeCount, operations);
  else if (isVersion(version, 1.5) || isVersion(version, 2.0))
    status = archiveReadV2(version, stream, units, geometry, stock, toolKinds, toolKindCount, tools, curves,
                           withToolpath, types, typeCount, operations);
  else if (isVersion(version, 2.5) || isVersion(version, 2.54) || isVersion(version, 3.0))
    status = archiveReadV3(version, stream, units, geometry, stock, toolKinds, toolKindCount, tools, curves,
                           withToolpath, types, typeCount, operations, machine);
  else if (isVersion(version, 4.0))
    status = archiveReadV4(version, stream, units, geometry, stock, toolKinds, toolKindCount, tools, curves,
                           withToolpath, types, typeCount, operations, machine);
  else
    return STATUS_ERR(ST_NOT_PART_FILE);
  // A failed read, or one without operations, has nothing to convert.
  if (status != ST_OK || !operations || !*operations || !(*operations)->used) return status;
  // The old encodings become the current ones, with the units of the file.
  const int metric = units ? *units : 0;
  const auto *first = static_cast<const RingNode *>((*operations)->used);
  const RingNode *node = first;
  do {
    Mop *mop = nullptr;
    std::memcpy(&mop, node->data, sizeof mop);
    // Runs once per operation, since several of its conversions would change the values again on a
    // second pass.
    if (mop) mopUpgradeParameters(metric, mop);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// ---- Operation records

int mopReadList(double version, int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves,
                MopList **out, const int *types, int typeCount) {
  if (!stream || !stream->file || !out) return STATUS_ERR(ST_BAD_ARGS);
  Rec rec;
  // Takes in 1.0 and 1.5; the small margin keeps a 2.0 that is slightly low from being read as V1.
  if (version < 2 - 1e-9)
    rec = Rec::V1;
  else if (isVersion(version, 2))
    rec = Rec::V2;
  else if (isVersion(version, 2.5) || isVersion(version, 2.54) || isVersion(version, 3))
    rec = Rec::V3;
  else if (isVersion(version, 4))
    rec = Rec::V4;
  else
    return STATUS_ERR(ST_BAD_ARGS);
  // The smallest record is 4 + 259 + 4 = 267 bytes, so a count of 1000 needs 267000 bytes. The
  // count is tested against the reader's budget with that size before any record is built.
  int32_t count = 0;
  int status = binReadInt32(stream, &count);
  if (status != ST_OK) return status;
  // *out is left untouched, so the caller must have set it to null to tell an empty list.
  if (count == 0) return ST_OK;
  // Every record holds at least its stamp, name and type.
  if (binCheckCount(stream, count, 8 + kNameBytes) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  MopList *list = nullptr;
  if ((status = mopListCreate(&list)) != ST_OK) return status;
  // Records have no length of their own, so after a bad one the next cannot be found; the whole
  // list is given up.
  for (int32_t i = 0; i < count && status == ST_OK; ++i) {
    Mop *mop = nullptr;
    status = readRecord(rec, units, stream, withToolpath, tools, curves, &mop);
    if (status != ST_OK) break;
    bool keep = true;
    // The filter applies after the full read, because a record has to be parsed to reach the next.
    // Null types keeps every operation, while a non-null types with a count of 0 keeps none.
    if (types) {
      keep = false;
      for (int k = 0; k < typeCount; ++k) keep = keep || types[k] == mop->type;
    }
    if (!keep) {
      mopFree(&mop);
      continue;
    }
    status = mopListAppend(mop, list);
    // After a failed append the operation is not in the list, so freeing the list would miss it.
    if (status != ST_OK) mopFree(&mop);
  }
  if (status != ST_OK) {
    mopListFree(&list);
    return status;
  }
  *out = list;
  return ST_OK;
}

// Units are passed as 0 because the V1 and V2 paths set no unit-dependent defaults.
int mopReadV1(BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out) {
  return readRecord(Rec::V1, 0, stream, withToolpath, tools, curves, out);
}
int mopReadV2(BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out) {
  return readRecord(Rec::V2, 0, stream, withToolpath, tools, curves, out);
}
int mopReadV3(int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out) {
  // The units choose the defaults for cut fields that the record lacks.
  return readRecord(Rec::V3, units, stream, withToolpath, tools, curves, out);
}
int mopReadV4(int units, BinReader *stream, int withToolpath, ToolList tools, TraceList curves, Mop **out) {
  return readRecord(Rec::V4, units, stream, withToolpath, tools, curves, out);
}

// ---- Defaults and conversion

void mopSetMissingDefaults(int metric, MillCutParams *params) {
  if (!params) return;
  // Clears everything first, so fields not named below are 0. Calling this after a block was read
  // would lose the stored values.
  std::memset(params, 0, sizeof *params);
  // Most lengths scale from these two. In metric, offset 72 gets 6.0 / 2 = 3 and offset 88 gets 10
  // * 0.1 = 1; otherwise they get 0.25 and 0.1.
  const double s = metric ? 6.0 : 0.5;
  const double t = metric ? 0.1 : 0.01;
  void *p = params;
  for (const auto &[offset, value] : std::initializer_list<std::pair<size_t, double>>{
           {8, t},          {16, t},         {40, 1.0},      {72, s / 2},    {80, 25.0},      {88, 10 * t},
           {176, 45.0},     {184, 45.0},     {200, s / 10},  {208, 45.0},    {216, t},        {256, 1.5 * s},
           {264, s / 4},    {272, s / 10},   {288, s},       {304, s},       {312, 50.0},     {352, -DBL_MAX},
           {384, s / 4},    {392, s / 4},    {400, 30.0},    {408, 180.0},   {424, 2 * t},
           {432, 0.14142135623730953},       {440, 100 * s}, {736, -DBL_MAX}, {744, DBL_MAX}, {760, 360.0}})
    setd(p, offset, value);
  // Kept apart from the doubles because these fields are 4 bytes wide: an 8-byte write at 320
  // would run into the one at 324.
  for (const auto &[offset, value] :
       std::initializer_list<std::pair<size_t, int32_t>>{{64, 2}, {96, 5}, {296, 1}, {300, 2}, {320, 5}, {324, 1},
                                                         {364, 1}})
    seti(p, offset, value);
}

// Rewrites the blocks in place, case by case for the operation's type. It must run once, on values
// still in the old encoding, and after the tool is bound, since some steps derive from the tool.
// An operation without milling blocks just has its toolpath colours converted.
int mopUpgradeParameters(int metric, Mop *mop) {
  if (!mop) return STATUS_ERR(ST_BAD_ARGS);
  MillCutParams *cut = mop->millParams ? &mop->millParams->cut : nullptr;
  MillEngRetParams *engRet = mop->millParams ? &mop->millParams->engRet : nullptr;
  const int type = mop->type;
  if (cut) {
    switch (type) {
      case MOP_FOURTH_AXIS_PARALLEL:
        // These values replace whatever was stored. This is the only case where the units matter.
        seti(cut, 344, 0), setd(cut, 352, 0.0), seti(cut, 328, 0), setd(cut, 336, 0.0);
        seti(cut, 300, 2), setd(cut, 312, 50.0), setd(cut, 304, metric ? 2.5 : 0.25);
        break;
      case MOP_FOURTH_AXIS_ENGRAVING:
        seti(cut, 452, 0);
        break;
      case MOP_PLUNGE_ROUGHING:
      case MOP_PARALLEL_FINISHING:
      case MOP_PARALLEL_HILL:
      case MOP_PLUNGE_REROUGHING: {
        // Kept in a local because offset 60 is overwritten before offset 56 is worked out from it.
        const int32_t old = geti(cut, 60);
        // A value outside 0 to 3 is not an old code, so both fields stay as they are.
        if (old < 0 || old > 3) break;
        seti(cut, 60, old < 2 ? 0 : 1);
        // The old code held two choices in one number. With 3 at offset 60 and 1 at 56, the result
        // is 1 and 1; with 2 and 1 it is 1 and 0. When offset 56 was not 1 it becomes 2, whatever
        // the old code.
        seti(cut, 56, geti(cut, 56) == 1 ? (old == 0 || old == 2 ? 0 : 1) : 2);
        break;
      }
      case MOP_POCKETING_2D:
      case MOP_PROFILING_2D:
      case MOP_FACING_2D: {
        // With 10 at offset 336 and -5 at 352 the depth is 15, stored at 288 and 744.
        const double depth = getd(cut, 336) - getd(cut, 352);
        setd(cut, 288, depth), setd(cut, 744, depth), setd(cut, 736, 0.0);
        double r = 0;
        // The count is tested for 0 because it is the divisor: a depth of 15 with a count of 3
        // gives 5. In mode 2 the step is a percentage of the tool diameter: 50 with radius 5 gives
        // 50 * 2 * 5 * 0.01 = 5. If neither applies, the stored step stays.
        if (geti(cut, 300) == 0 && geti(cut, 320) != 0)
          setd(cut, 304, depth / geti(cut, 320));
        else if (geti(cut, 300) == 2 && toolRadius(mop->tool, &r))
          setd(cut, 304, getd(cut, 312) * 2 * r * 0.01);
        if (geti(cut, 280) != 0) seti(cut, 364, 0);
        double step = 0;
        // Needs a bound milling tool and a stepover that can be worked out; otherwise offsets 152
        // and 160 keep their values. With 4 at offset 96 and a stepover of 2.5, offset 160 gets
        // 2.5 and 152 gets 10.
        if (type == MOP_PROFILING_2D && geti(cut, 96) >= 2 && geti(cut, 64) != 0 && mop->tool &&
            mop->tool->kind == TOOL_KIND_MILL &&
            pathGetStepover(cut, static_cast<const MillTool *>(mop->tool->tool), nullptr, 0, &step) == ST_OK) {
          setd(cut, 160, step);
          setd(cut, 152, geti(cut, 96) * step);
        }
        break;
      }
      case MOP_ENGRAVING: {
        // Both are read before offset 304 is reused for the result. With 6 and 2, offset 288
        // becomes 8, 744 becomes 6 and 736 becomes 2.
        const double step = getd(cut, 304), extra = getd(cut, 72);
        setd(cut, 288, step + extra), setd(cut, 744, step), setd(cut, 736, extra);
        // The fields are ints, so the test passes from 1 upwards and rules out division by zero.
        // Continuing the example, 3 at offset 320 gives 6 / 3 = 2; with 0 there and 4 at offset 96
        // it gives 2 / 4 = 0.5. With both 0, offset 304 keeps 6.
        if (geti(cut, 320) > kZero)
          setd(cut, 304, step / geti(cut, 320));
        else if (geti(cut, 96) > kZero)
          setd(cut, 304, extra / geti(cut, 96));
        break;
      }
      default:
        break;
    }
  }
  // A second switch, because one type can need changes in both blocks, pocketing for example.
  if (engRet) {
    switch (type) {
      case MOP_HORIZONTAL_ROUGHING:
      case MOP_POCKETING_2D:
      case MOP_FACING_2D:
      case MOP_HORIZONTAL_REROUGHING:
        upgradeEngageInMaterial(engRet);
        break;
      case MOP_HORIZONTAL_FINISHING:
        upgradeEngageKind(engRet);
        // Offset 376 of the cut block is filled by V4 records alone; for older ones it is 0 and
        // this step does not apply.
        if (cut && geti(cut, 376) != 0) upgradeEngageInMaterial(engRet);
        break;
      case MOP_HORIZONTAL_HILL:
        upgradeEngageKind(engRet);
        break;
      case MOP_PROFILING_2D:
        // Unlike upgradeEngageKind, 0 stays 0 here, while 3 becomes 4 and 4 becomes 5. The
        // settings are written twice, the second set starting at offset 72. With old kind 3 and 5
        // at offset 344, offsets 16 and 88 get 5, and 24 and 96 get 45.
        switch (geti(engRet, 4)) {
          case 0:
            seti(engRet, 40, 0), seti(engRet, 4, 0), seti(engRet, 112, 0), seti(engRet, 72, 0);
            break;
          case 3:
            seti(engRet, 40, 0), seti(engRet, 4, 4), setd(engRet, 16, getd(engRet, 344)), setd(engRet, 24, 45.0);
            seti(engRet, 112, 0), seti(engRet, 72, 4), setd(engRet, 88, getd(engRet, 344)), setd(engRet, 96, 45.0);
            break;
          case 4:
            seti(engRet, 40, 0), seti(engRet, 4, 5), setd(engRet, 32, getd(engRet, 352));
            seti(engRet, 112, 0), seti(engRet, 72, 5), setd(engRet, 104, getd(engRet, 352));
            break;
          default:
            break;
        }
        break;
      case MOP_PENCIL_TRACING:
      case MOP_PARALLEL_FINISHING:
      case MOP_PLATEAU_MACHINING:
      case MOP_PARALLEL_HILL:
      case MOP_VALLEY_REMACHINING:
      case MOP_POCKETING_3D:
      case MOP_RADIAL_MACHINING:
      case MOP_SPIRAL_MACHINING:
      case MOP_CURVE_MACHINING:
      case MOP_BETWEEN_CURVES:
      case MOP_ENGRAVING:
      case MOP_REVERSE_POST: {
        // Read once up front, because the branches overwrite offset 4. Kind 0 stays 0 but moves
        // the distance at offset 8 to 48 and 120 and sets the ints at 40 and 112. Kinds 1 and 2
        // become 2 and 3 with those fields cleared; others are left alone.
        const int32_t kind = geti(engRet, 4);
        if (kind == 0) {
          const double d = getd(engRet, 8);
          seti(engRet, 40, 1), setd(engRet, 48, d), seti(engRet, 4, 0);
          seti(engRet, 112, 1), setd(engRet, 120, d), seti(engRet, 72, 0);
        } else if (kind == 1 || kind == 2) {
          seti(engRet, 40, 0), setd(engRet, 48, 0.0), seti(engRet, 4, kind + 1);
          seti(engRet, 112, 0), setd(engRet, 120, 0.0), seti(engRet, 72, kind + 1);
        }
        break;
      }
      default:
        break;
    }
  }
  // Outside both switches, so it applies to every operation type that has a toolpath, with or
  // without milling blocks.
  if (mop->cls) clsConvertColorRecords(mop->cls);
  return ST_OK;
}
