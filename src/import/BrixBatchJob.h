#pragma once
// Brix batch jobs (".prj"): a sectioned parameter file that describes one milling job (part file,
// stock, tool, region path file, clearance plane and one horizontal roughing or pencil tracing
// operation). The run reads it and builds the part, stock, tool, region curves and operation.
// Relative file names in a job are taken from the job file's folder.

#include <cstddef>
#include <cstdint>

#include "core/array.h"
#include "import/ToolpathCommandBase.h"
#include "trace/trace.h"

struct GeomSet;
struct Mop;
struct Stock;
struct ToolRef;

enum : int {
  BRIX_ST_NO_PART = -40,        // no part geometry was read
  BRIX_ST_NO_TOOL = -43,        // the tool could not be made (also an unknown ToolType)
  BRIX_ST_NO_OPERATION = -45,   // no operation named, or its parameters cannot be read
};

// The job object: the parameter file with its status-file check, and the tolerance at which
// arcs of the region file become points.
class CBrixBatchJob : public ulmo_toolpath_command_base {
public:
  explicit CBrixBatchJob(const char *parameterFile) : ulmo_toolpath_command_base(parameterFile) {}
  int Prepare() override { return 0; }
  int Execute() override { return 0; }

  double regionTolerance = 0.0;
};

// Runs the job: on 0 every output that the job makes is set (the stock is null when none was
// made, the region list empty when none were read); the operation holds the region links and,
// for roughing with user levels, its level list. On a failure every output is null (empty).
// -2 for a null path or output; BRIX_ST_NO_PART, BRIX_ST_NO_TOOL, BRIX_ST_NO_OPERATION; or the
// failure of the operation's creation.
int BrixBatchJobInterfaceRun(const char *path, GeomSet **part, TraceList *regions, Stock **stock, ToolRef **tool,
                             Mop **mop);

// The user level file: a first line of three words and a count, then one real a line. *out is a
// new array of the count doubles in file order, or null (and 0) for a missing file, an
// unreadable first line, a count below 1 or a file with fewer readable lines than the count.
int BrixBatchJobReadLevels(const char *path, ElemArray **out);
// Writes levels (doubles) in that form through a temporary file. 0, -2, -16/-17.
int BrixBatchJobWriteLevels(const char *path, const ElemArray *levels);

// The region curves of a path file, appended to *out (see the run). 0; -2 for null arguments;
// -8 when the file does not open as a path file; -7.
int BrixBatchJobReadRegions(const char *path, double tolerance, TraceList *out);

// The parameter block fields a job sets, by name: "cut.<name>" in the cut block, "engret.<name>"
// in the engage/retract block.
struct BrixBlockField {
  const char *name;
  int32_t block;      // 0 cut block, 1 engage/retract block
  int32_t offset;     // byte offset in the block image
  int32_t isDouble;   // 1 double, 0 int32
};
// The table of fields and its length.
const BrixBlockField *BrixBatchJobFields(size_t *count);
// The field of that name, or null.
const BrixBlockField *BrixBatchJobFindField(const char *name);
// The field's value in the operation's blocks (ints as doubles). -2 without milling blocks.
int BrixBatchJobGetField(const Mop *mop, const BrixBlockField *field, double *value);
// Sets the field (an int field takes the value truncated; it must lie in the int range). -2.
int BrixBatchJobSetField(Mop *mop, const BrixBlockField *field, double value);
