/*
 * Turns a ring of operations into posting output: a CL text file or a CAMM-GL text file. Both
 * writers walk the ring through one visitor helper, which stops at the first status other than
 * ST_OK, and they carry state from one operation to the next in captured locals. The save variants
 * run the same writers on a temporary writer and commit it only on success. The remaining
 * functions choose the CAMM-GL scale and store the output names in the operations.
 */
#include "machining/mop_output.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fileio.h"
#include "core/numtext.h"
#include "core/status.h"
#include "machining/clsfile.h"
#include "machining/mop.h"

namespace {

// The operations of a ring in order (null entries included).
template <typename Visit>
int forEachOperation(const Ring *operations, Visit visit) {
  const auto *first = operations ? static_cast<const RingNode *>(operations->used) : nullptr;
  if (!first) return ST_OK;
  const RingNode *node = first;
  do {
    // The node data points to a slot holding the Mop pointer, hence the double indirection.
    // Visitors must accept null.
    Mop *op = node->data ? *static_cast<Mop *const *>(node->data) : nullptr;
    const int st = visit(op);
    if (st != ST_OK) return st;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// A name as one statement's text: at most the field, control characters as blanks.
template <size_t N>
void oneLine(const char (&field)[N], char (&out)[N]) {
  const size_t n = strnlen(field, N - 1);
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, because where char is signed a byte such as 0xE9 would compare as -23, below 0x20,
    // and an accented letter would turn into a blank.
    const auto c = static_cast<unsigned char>(field[i]);
    out[i] = c < 0x20 || c == 0x7f ? ' ' : field[i];
  }
  out[n] = '\0';
}

int writeFailed() { return STATUS_ERR(ST_WRITE_FAILED); }

}  // namespace

int mopWriteClsFile(FILE *file, const void * /*unused*/, const BBox *stockBox, int metric, int sequenceNumbering,
                    int outputFlags, const MachineDef *machine, int toolLines, const Ring *operations) {
  // Tested before the file, so an empty ring succeeds even with a null file.
  if (!operations || ringCount(operations) == 0) return ST_OK;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  bool ok = true;
  if (sequenceNumbering == 0) ok = numtextPrint(file, "SEQNO/OFF\n") >= 0;

  const Mop *named = nullptr;
  forEachOperation(operations, [&](const Mop *op) -> int {
    if (!op) return ST_OK;
    if (op->partName[0] != '\0') {
      named = op;
      // Here ST_FAILURE only ends the walk; the result of this call is dropped.
      return ST_FAILURE;   // found: stop
    }
    // The search passes unnamed set-up operations but ends at the first other operation, so a name
    // further on is not used.
    return op->type == MOP_MACHINING_COORDINATES || op->type == MOP_TURN_MACHINE_ZERO ? ST_OK : ST_FAILURE;
  });
  if (ok && named) {
    char name[sizeof named->partName];
    oneLine(named->partName, name);
    ok = numtextPrint(file, "PARTNO/%s\n", name) >= 0;
  }
  BBox box;
  if (stockBox) box = *stockBox;
  else bsInitBox(&box);
  if (ok)
    ok = numtextPrint(file, "STKBOX/%f,%f,%f,%f,%f,%f\n", box.minX, box.minY, box.minZ, box.maxX, box.maxY,
                      box.maxZ) >= 0;
  if (!ok) return writeFailed();

  const ToolRef *previousTool = nullptr;
  // Needed because a first operation without a tool equals the initial null previousTool. Tools A,
  // A, B give changed 1, 0, 1; a null entry between two A's makes the second A a change again.
  bool first = true;
  const int st = forEachOperation(operations, [&](const Mop *op) -> int {
    const ToolRef *tool = op ? op->tool : nullptr;
    const int changed = first || tool != previousTool ? 1 : 0;
    first = false;
    previousTool = tool;
    return clsWriteApt(changed, metric, nullptr, outputFlags, machine, toolLines, op, file);
  });
  if (st != ST_OK) return st;
  if (numtextPrint(file, "FINI\n") < 0 || std::ferror(file)) return writeFailed();
  return ST_OK;
}

int mopSaveClsFile(const char *path, const BBox *stockBox, int metric, int sequenceNumbering, int outputFlags,
                   const MachineDef *machine, int toolLines, const Ring *operations) {
  SafeWriter writer;
  int st = safeWriterOpen(path, &writer);
  if (st != ST_OK) return st;
  // An empty ring also returns ST_OK, so the commit below still runs with nothing written.
  st = mopWriteClsFile(writer.file, nullptr, stockBox, metric, sequenceNumbering, outputFlags, machine, toolLines,
                       operations);
  if (st != ST_OK) {
    safeWriterAbandon(&writer);
    return st;
  }
  return safeWriterCommit(&writer);
}

int mopWriteCammGlFile(FILE *file, int metric, double scale, const MachineDef *machine, const Ring *operations) {
  if (!operations || ringCount(operations) == 0) return ST_OK;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  if (numtextPrint(file, "H\n") < 0) return writeFailed();
  // Declared outside the walk and passed by address, so values left by one operation reach the
  // next.
  double lastFeed = -1.0, lastSpeed = -1.0;
  const int st = forEachOperation(operations, [&](const Mop *op) -> int {
    if (!op || !op->cls) return ST_OK;
    return clsWriteCammGl(op->cls, metric, scale, op->feeds, &lastFeed, &lastSpeed, machine, file);
  });
  if (st != ST_OK) return st;
  if (numtextPrint(file, "H\n") < 0 || std::ferror(file)) return writeFailed();
  return ST_OK;
}

int mopSaveCammGlFile(const char *path, int metric, double scale, const MachineDef *machine,
                      const Ring *operations) {
  SafeWriter writer;
  int st = safeWriterOpen(path, &writer);
  if (st != ST_OK) return st;
  st = mopWriteCammGlFile(writer.file, metric, scale, machine, operations);
  if (st != ST_OK) {
    safeWriterAbandon(&writer);
    return st;
  }
  return safeWriterCommit(&writer);
}

int mopGetCammGlScale(int metric, double *scale) {
  if (!scale) return STATUS_ERR(ST_BAD_ARGS);
  *scale = metric ? 100.0 : 2540.0;
  double value = 0.0;
  const char *text = std::getenv("TELVOR_OUTPUTSCALE");
  // The factor matches the defaults, 100 * 25.4 = 2540; a setting of 40 gives 1016 in an inch
  // document.
  if (text && numtextToDouble(text, &value) && std::isfinite(value) && value > 0.0)
    *scale = metric ? value : value * 25.4;
  return ST_OK;
}

void mopSetOutputNames(const char *outputPath, const char *postName, const Ring *operations) {
  forEachOperation(operations, [&](Mop *op) -> int {
    if (!op) return ST_OK;
    const char *texts[2] = {outputPath ? outputPath : "", postName ? postName : ""};
    char *fields[2] = {op->outputPath, op->postName};
    // One less than the field sizes 257 and 33, leaving room for the terminator.
    const size_t limits[2] = {256, 32};
    for (int i = 0; i < 2; ++i) {
      const size_t n = strnlen(texts[i], limits[i]);
      std::memcpy(fields[i], texts[i], n);
      fields[i][n] = '\0';
    }
    return ST_OK;
  });
}
