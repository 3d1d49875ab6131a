// The default blocks a new manager holds, read back at their file offsets.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "managers/mopman.h"
#include "mop_fakes.h"

namespace {

using mopfakes::Bench;

// Chooses which of a group's two blocks a row reads, the cut block or the engage/retract block;
// each exists once per unit.
enum Block { CUT, ENGRET };

// Copies the bytes instead of casting the pointer, so neither alignment nor aliasing rules matter.
// The offset is in bytes from the start of the block, and the caller must know that a double lies
// there, as nothing is checked.
double readDouble(const void *block, int offset) {
  double v;
  std::memcpy(&v, static_cast<const char *>(block) + offset, sizeof v);
  return v;
}

// Integer fields need their own reader because they are four bytes wide and sit at offsets such as
// 4 or 364, which are not multiples of 8. Read as a double, such a field would be mixed with the
// four bytes after it.
int32_t readInt(const void *block, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char *>(block) + offset, sizeof v);
  return v;
}

// One field of a group's block: inch and millimetre values; isInt marks an int32 field.
struct Field {
  // Together with the block this picks the storage, as the offsets start again at 0 in every
  // block: offset 4 of a cut block has nothing to do with offset 4 of an engage/retract block.
  int group;
  Block block;
  int offset;
  bool isInt;
  // Both units are listed because one cannot be computed from the other: 0.25 inch is paired with
  // 6 mm, not 6.35. Integer fields are kept as doubles here too, which is exact for an int32.
  double inch, mm;
};

// Stands for the largest double in the rows whose default is an extreme value, used with either
// sign.
constexpr double M = DBL_MAX;

// The values the tables of the defaults give, at their offsets (a selection of every set and
// every group's own differences).
const Field kFields[] = {
    // Horizontal roughing: cut set R, engage/retract set R.
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 8, false, 0.01, 0.1},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 24, false, 0.025, 0.6},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 280, true, 1, 1},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 304, false, 0.25, 6},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 320, true, 5, 5},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 336, false, M, M},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 352, false, -M, -M},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 364, true, 1, 1},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 384, false, 0.1, 1},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 400, false, 30, 30},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 408, false, 120, 120},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 432, false, 0.1414213562373095, 0.4472135954999579},
    {MOP_GROUP_HORIZONTAL_ROUGHING, CUT, 440, false, 100, 1000},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 4, true, 1, 1},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 16, false, 0.125, 3},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 160, false, 0.5, 12},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 228, true, 4, 4},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 296, true, 6, 6},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 304, false, 0.0125, 0.3},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 320, true, 6, 6},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 328, false, 0.275, 6.6},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 380, true, 0, 0},
    {MOP_GROUP_HORIZONTAL_ROUGHING, ENGRET, 384, false, 0.0625, 1.5},
    // Plunge roughing: F with climb; its own engage/retract with engage kind 0.
    {MOP_GROUP_PLUNGE_ROUGHING, CUT, 32, true, 0, 0},
    {MOP_GROUP_PLUNGE_ROUGHING, ENGRET, 4, true, 0, 0},
    {MOP_GROUP_PLUNGE_ROUGHING, ENGRET, 48, false, 0.025, 0.6},
    {MOP_GROUP_PLUNGE_ROUGHING, ENGRET, 72, true, 1, 1},
    {MOP_GROUP_PLUNGE_ROUGHING, ENGRET, 144, true, 0, 0},
    // Parallel finishing: F and F.
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 8, false, 0.001, 0.03},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 32, true, 2, 2},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 64, true, 2, 2},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 72, false, 0.125, 3},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 80, false, 25, 25},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 88, false, 0.01, 0.1},
    {MOP_GROUP_PARALLEL_FINISHING, CUT, 96, true, 100, 100},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 4, true, 0, 0},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 40, true, 1, 1},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 48, false, 0.025, 0.6},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 72, true, 0, 0},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 120, false, 0.025, 0.6},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 16, false, 0.0625, 1.5},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 24, false, 45, 45},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 144, true, 2, 2},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 176, false, 20, 20},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 380, true, 1, 1},
    {MOP_GROUP_PARALLEL_FINISHING, ENGRET, 384, false, 0.0625, 1.5},
    // Horizontal finishing: F with levels; set H.
    {MOP_GROUP_HORIZONTAL_FINISHING, CUT, 304, false, 0.125, 3},
    {MOP_GROUP_HORIZONTAL_FINISHING, CUT, 312, false, 25, 25},
    {MOP_GROUP_HORIZONTAL_FINISHING, ENGRET, 4, true, 5, 5},
    {MOP_GROUP_HORIZONTAL_FINISHING, ENGRET, 40, true, 3, 3},
    {MOP_GROUP_HORIZONTAL_FINISHING, ENGRET, 64, false, 0.25, 6},
    {MOP_GROUP_HORIZONTAL_FINISHING, ENGRET, 88, false, 0.25, 6},
    {MOP_GROUP_HORIZONTAL_FINISHING, ENGRET, 152, false, 0, 0},
    // Pencil tracing.
    {MOP_GROUP_PENCIL_TRACING, CUT, 32, true, 0, 0},
    {MOP_GROUP_PENCIL_TRACING, CUT, 104, false, 90, 90},
    {MOP_GROUP_PENCIL_TRACING, CUT, 184, false, 45, 45},
    {MOP_GROUP_PENCIL_TRACING, CUT, 208, false, 180, 180},
    {MOP_GROUP_PENCIL_TRACING, CUT, 232, false, 0.25, 6},
    {MOP_GROUP_PENCIL_TRACING, CUT, 240, false, 0.25, 6},
    {MOP_GROUP_PENCIL_TRACING, CUT, 64, true, 0, 0},
    // Plateau and parallel hill.
    {MOP_GROUP_PLATEAU, CUT, 176, false, 1, 1},
    {MOP_GROUP_PLATEAU, CUT, 184, false, 0, 0},
    {MOP_GROUP_PARALLEL_HILL, CUT, 184, false, 45, 45},
    {MOP_GROUP_PARALLEL_HILL, CUT, 304, false, 0.125, 3},
    {MOP_GROUP_PARALLEL_HILL, CUT, 336, false, 0, 0},
    // Valley remachining.
    {MOP_GROUP_VALLEY_REMACHINING, CUT, 264, false, 0.125, 3},
    {MOP_GROUP_VALLEY_REMACHINING, CUT, 272, false, 0.01, 0.3},
    // Radial, spiral, curve, between 2 curves.
    {MOP_GROUP_RADIAL, CUT, 32, true, 2, 2},
    {MOP_GROUP_SPIRAL, CUT, 32, true, 1, 1},
    {MOP_GROUP_CURVE, CUT, 288, false, 0.25, 6},
    {MOP_GROUP_CURVE, CUT, 296, true, 1, 1},
    {MOP_GROUP_BETWEEN_CURVES, CUT, 288, false, 0.25, 6},
    // Engraving: its cut block and set E.
    {MOP_GROUP_ENGRAVING, CUT, 64, true, 1, 1},
    {MOP_GROUP_ENGRAVING, CUT, 72, false, 0.025, 0.6},
    {MOP_GROUP_ENGRAVING, CUT, 96, true, 1, 1},
    {MOP_GROUP_ENGRAVING, CUT, 300, true, 1, 1},
    {MOP_GROUP_ENGRAVING, CUT, 304, false, 0.0625, 1.5},
    {MOP_GROUP_ENGRAVING, CUT, 320, true, 2, 2},
    {MOP_GROUP_ENGRAVING, CUT, 344, true, 1, 1},
    {MOP_GROUP_ENGRAVING, CUT, 352, false, M, M},
    {MOP_GROUP_ENGRAVING, ENGRET, 4, true, 2, 2},
    {MOP_GROUP_ENGRAVING, ENGRET, 48, false, 0.25, 6},
    {MOP_GROUP_ENGRAVING, ENGRET, 64, false, 0.025, 0.6},
    {MOP_GROUP_ENGRAVING, ENGRET, 168, false, 0.25, 6},
    // Reverse post.
    {MOP_GROUP_REVERSE_POST, CUT, 8, false, 0.001, 0.03},
    {MOP_GROUP_REVERSE_POST, CUT, 64, true, 0, 0},
    // Pocketing and facing.
    {MOP_GROUP_POCKETING, CUT, 56, true, 2, 2},
    {MOP_GROUP_POCKETING, CUT, 232, false, 25, 25},
    {MOP_GROUP_POCKETING, CUT, 240, false, 0.125, 3},
    {MOP_GROUP_POCKETING, CUT, 364, true, 0, 0},
    {MOP_GROUP_POCKETING, CUT, 280, true, 1, 1},
    {MOP_GROUP_FACING, CUT, 280, true, 2, 2},
    {MOP_GROUP_FACING, CUT, 56, true, 2, 2},
    {MOP_GROUP_FACING, ENGRET, 320, true, 6, 6},
    // Profiling and re-machining.
    {MOP_GROUP_PROFILING, CUT, 96, true, 1, 1},
    {MOP_GROUP_PROFILING, CUT, 304, false, 0.25, 6},
    {MOP_GROUP_PROFILING, ENGRET, 4, true, 5, 5},
    {MOP_GROUP_REMACHINING, CUT, 280, true, 2, 2},
    {MOP_GROUP_REMACHINING, CUT, 264, false, 0.125, 3},
    {MOP_GROUP_REMACHINING, ENGRET, 4, true, 1, 1},
    // Advanced pocketing: no cut defaults; R with its own engage and retract.
    {MOP_GROUP_ADVANCED_POCKETING, CUT, 8, false, 0, 0},
    {MOP_GROUP_ADVANCED_POCKETING, ENGRET, 4, true, 5, 5},
    {MOP_GROUP_ADVANCED_POCKETING, ENGRET, 32, false, 0.25, 6},
    {MOP_GROUP_ADVANCED_POCKETING, ENGRET, 72, true, 5, 5},
    {MOP_GROUP_ADVANCED_POCKETING, ENGRET, 136, false, 0.25, 6},
    {MOP_GROUP_ADVANCED_POCKETING, ENGRET, 228, true, 4, 4},
    // Hole pocketing.
    {MOP_GROUP_HOLE_POCKETING, CUT, 792, false, 1.0, 24},
    {MOP_GROUP_HOLE_POCKETING, CUT, 800, false, 0.5, 12},
    {MOP_GROUP_HOLE_POCKETING, ENGRET, 152, false, 0.025, 0.6},
    {MOP_GROUP_HOLE_POCKETING, ENGRET, 192, true, 1, 1},
    {MOP_GROUP_HOLE_POCKETING, ENGRET, 208, false, 0.5, 0.1},
    {MOP_GROUP_HOLE_POCKETING, ENGRET, 216, false, 0.25, 6},
    // Thread milling, the fields it shares.
    {MOP_GROUP_THREAD_MILLING, CUT, 64, true, 4, 4},
    {MOP_GROUP_THREAD_MILLING, CUT, 96, true, 2, 2},
    {MOP_GROUP_THREAD_MILLING, CUT, 736, false, 0.1, 0.1},
    {MOP_GROUP_THREAD_MILLING, CUT, 744, false, 0.5, 0.5},
    {MOP_GROUP_THREAD_MILLING, CUT, 760, false, 360, 360},
    {MOP_GROUP_THREAD_MILLING, CUT, 768, true, 1, 1},
    {MOP_GROUP_THREAD_MILLING, CUT, 776, true, 0, 0},
    {MOP_GROUP_THREAD_MILLING, CUT, 784, false, 0.2, 0.01},
    {MOP_GROUP_THREAD_MILLING, CUT, 792, false, 2.0, 1.0},
    {MOP_GROUP_THREAD_MILLING, CUT, 80, false, 50, 50},
    {MOP_GROUP_THREAD_MILLING, ENGRET, 4, true, 3, 3},
    {MOP_GROUP_THREAD_MILLING, ENGRET, 32, false, 0.1, 0.1},
    {MOP_GROUP_THREAD_MILLING, ENGRET, 120, false, 0.1, 0},
    {MOP_GROUP_THREAD_MILLING, ENGRET, 128, false, 0, 1.0},
    // 4th axis.
    {MOP_GROUP_FOURTH_AXIS_PARALLEL, CUT, 736, false, -M, -M},
    {MOP_GROUP_FOURTH_AXIS_PARALLEL, CUT, 744, false, M, M},
    {MOP_GROUP_FOURTH_AXIS_PARALLEL, CUT, 760, false, 360, 360},
    {MOP_GROUP_FOURTH_AXIS_PARALLEL, ENGRET, 4, true, 0, 0},
    {MOP_GROUP_FOURTH_AXIS_PARALLEL, ENGRET, 32, false, 0.25, 6},
    {MOP_GROUP_FOURTH_AXIS_ENGRAVING, CUT, 344, true, 1, 1},
    {MOP_GROUP_FOURTH_AXIS_ENGRAVING, ENGRET, 4, true, 2, 2},
};

// Works on the raw bytes rather than on member names, so a field that moves inside its block fails
// here even if the code setting it still compiles. Whoever changes the layout of a block has to
// revisit the offsets in the table.
TEST(MopDefaults, EveryGroupAndUnitHoldsItsValuesAtTheirOffsets) {
  Bench b;
  // The checks inside are non-fatal, so one wrong default does not hide the rows after it, and the
  // trace below tells which row and unit failed.
  for (const Field &f : kFields) {
    for (int u = 0; u < 2; ++u) {
      const MopDefaultBlocks &blocks = b.man->Defaults(f.group);
      // The two arms point to different types, so one is cast to const void * to give the
      // conditional a common type.
      const void *block = f.block == CUT ? static_cast<const void *>(&blocks.cut[u]) : &blocks.engRet[u];
      // Unit index 0 is inch and 1 is millimetre, the same order as in the cut and engRet arrays.
      const double want = u == 0 ? f.inch : f.mm;
      SCOPED_TRACE(testing::Message() << "group " << f.group << (f.block == CUT ? " cut" : " engRet") << " offset "
                                      << f.offset << (u ? " mm" : " inch"));
      if (f.isInt) {
        // The cast back to int32 loses nothing, since the integer rows hold whole numbers only.
        EXPECT_EQ(readInt(block, f.offset), static_cast<int32_t>(want));
      } else {
        // The margin grows with the expected value and has a fixed part for zeros. An expected 120
        // allows about 1.2e-10, and an expected 0 allows 1e-12. For DBL_MAX the product is about
        // 1.8e296, which is still finite, and a value of the wrong sign overflows to an infinite
        // difference and fails.
        EXPECT_NEAR(readDouble(block, f.offset), want, std::fabs(want) * 1e-12 + 1e-12);
      }
    }
  }
  // Unlike many of the table's pairs, these two are an exact conversion: 0.04 times 25.4 is 1.016.
  EXPECT_DOUBLE_EQ(b.man->StepValue(0), 0.04);
  EXPECT_DOUBLE_EQ(b.man->StepValue(1), 1.016);
}

// Types that share a group read and write the same blocks; a type without milling blocks has none.
TEST(MopDefaults, SharedGroupsAreOneBlock) {
  // DefaultCut and DefaultEngRet take an operation type, not a group, so this checks the mapping
  // from types to groups that lies behind them.
  Bench b;
  // Two operation types and the kind of block they are expected to share. The kind matters because
  // types can share their cut defaults and still keep separate engage/retract defaults.
  struct Pair {
    int a, b;
    bool engRet;
  };
  // Type 34 appears with 30 for both kinds of block but with 60 only for cut; the inequality after
  // the loop confirms that 34 and 60 have engage/retract blocks of their own.
  const Pair same[] = {{1, 45, false}, {1, 45, true},  {3, 46, false}, {3, 46, true},  {21, 23, false},
                       {11, 23, true}, {34, 30, false}, {34, 60, false}, {34, 30, true}, {35, 61, true}};
  for (const Pair &p : same) {
    for (int u = 0; u < 2; ++u) {
      if (p.engRet) {
        // Compares addresses, not contents. Two blocks with equal values would not do, because a
        // change made through one type must be seen through the other.
        EXPECT_EQ(b.man->DefaultEngRet(p.a, u), b.man->DefaultEngRet(p.b, u)) << p.a << " " << p.b;
      } else {
        EXPECT_EQ(b.man->DefaultCut(p.a, u), b.man->DefaultCut(p.b, u)) << p.a << " " << p.b;
      }
    }
  }
  EXPECT_NE(b.man->DefaultEngRet(34, 0), b.man->DefaultEngRet(60, 0));
  // The inch and millimetre blocks of one type must be separate storage, or editing the defaults
  // in one unit would overwrite those of the other.
  EXPECT_NE(b.man->DefaultCut(10, 0), b.man->DefaultCut(10, 1));
  // These types get a null pointer and not some fallback block, so a caller has to test the result
  // before using it. The unknown type 999 is answered in the same way as known types that are not
  // milling ones.
  for (int type : {100, 104, 150, 101, 999}) EXPECT_EQ(b.man->DefaultCut(type, 0), nullptr) << type;
}

// Engage and retract kind 1 is what the groups without their own engage/retract values keep.
TEST(MopDefaults, BlocksWithoutValuesKeepKindOne) {
  Bench b;
  for (int u = 0; u < 2; ++u) {
    // Hole pocketing does have a few engage/retract values of its own, for instance at offset 152,
    // but none for the two kinds, so it shows what stays in place when a group fills only part of
    // its block.
    const MillEngRetParams &hole = b.man->Defaults(MOP_GROUP_HOLE_POCKETING).engRet[u];
    // Offset 4 holds the engage kind and offset 72 the retract kind. A block that was merely
    // zeroed would read 0 here, which is a different kind: parallel finishing uses 0 on purpose.
    EXPECT_EQ(readInt(&hole, 4), 1);
    EXPECT_EQ(readInt(&hole, 72), 1);
  }
  // A manager made without a document serves nothing: its blocks stay zero.
  CMopMan bare;
  // With no document there is no operation list either, and the answer is null rather than an
  // empty list.
  EXPECT_EQ(bare.Operations(), nullptr);
  // The same field holds 0.001 inch in a manager made with a document, so a zero shows that the
  // defaults were not filled in. The block itself can still be read.
  EXPECT_EQ(readDouble(&bare.Defaults(MOP_GROUP_PARALLEL_FINISHING).cut[0], 8), 0.0);
}

}  // namespace
