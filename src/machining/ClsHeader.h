#pragma once
// Header records of an operation's cutter-location list: units, tool and the start of motion
// (MODE, CUTTER, LOADTL, PPRINT, TLDATA, MOTION/START), written when a toolpath is generated and
// refreshed when only the operation's tool or name changes.

#include "core/bs.h"

struct ClsList;
struct ToolRef;

// Creates the list (or clears an existing one) and writes its header records. metric: 0 inch,
// nonzero millimetre. `tool` may be null (no tool records); a null origin or matrix stands for
// the world frame. On failure the list is freed and *list is null.
int clsCreateForOperation(int metric, const char *operationName, const char *toolName, const ToolRef *tool,
                          const Point3 *origin, const Matrix3 *matrix, ClsList **list);
// Refreshes the tool name, the tool values and the CUTTER, LOADTL and TLDATA texts for `tool`, and
// the operation PPRINT for `operationName`; either may be null. -9 for a null list.
int clsUpdateTool(const char *operationName, const ToolRef *tool, ClsList *list);
