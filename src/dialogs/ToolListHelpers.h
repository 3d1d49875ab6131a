#pragma once
// What the tool libraries share over the document's tool list: lookups by type and position,
// the largest tool number, deletion with its refusal, the tool-material lookup, the list of a
// type's names, the number spins and the copy of a name into a fixed field.
//
// A tool's type is the kind of its record (milling 1..12, drilling 20..25, turning 31..48), so a
// type names one family. Positions count from 0 among the tools of one type, in list order.

#include <cstddef>
#include <string>
#include <vector>

#include "model/CToolMan.h"

// What deleting needs of the document.
class ToolListHost {
public:
  virtual ~ToolListHost() = default;
  // True when an operation of the operation list uses the tool.
  virtual bool IsToolUsedByOperations(const ToolRef *tool) = 0;
  // Shows the message of the string-table id.
  virtual void Message(int stringId) = 0;
  // The status bar's tool pane shows the tool (none for null).
  virtual void SetToolStatus(const ToolRef *tool) = 0;
};

enum : int { TOOL_MSG_USED_BY_OPERATIONS = 62033 };

// The largest tool number over every family; 0 for an empty list.
void ToolListGetMaxNumber(const ToolVector &list, int *number);
// The n-th tool of the type, or null.
void ToolListGetNth(const ToolVector &list, int type, int n, ToolRef **tool);
// The n-th tool whose type is 5, 6 or 7 (taper tools), or null.
void ToolListGetNthTaper(const ToolVector &list, int n, ToolRef **tool);
void ToolListCountType(const ToolVector &list, int type, int *count);
// Position among the tools of its own type; -1 when it is not in the list.
void ToolListIndexOf(const ToolVector &list, const ToolRef *tool, int *position);
// The first tool of the type named exactly so (case-sensitive), or null; `count` is advanced once
// for each tool of the type with another name passed before it.
void ToolListFindByName(const ToolVector &list, const char *name, int type, ToolRef **tool, int *count);
// Deletes the n-th tool of the type (of the taper tools): 0 when there is none, or when an
// operation uses it (message 62033, nothing changes); deleting the active tool clears it and the
// status bar's pane. 1 when deleted.
int ToolListDeleteNth(CToolMan *tools, int type, int n, ToolListHost *host);
int ToolListDeleteNthTaper(CToolMan *tools, int n, ToolListHost *host);

// Position of the first equal string; 0 when none is equal.
void StringArrayFind(const std::vector<std::string> &array, const std::string &text, int *index);

// The names of the tools of the type, in list order (what a library's list shows).
std::vector<std::string> ToolListNames(const ToolVector &list, int type);

// A tool number or register spin: up adds 1, down subtracts 1 only above 1.
int ToolNumberSpin(int value, bool up);

// Copies text into a fixed field of `size` bytes, cut to size - 1 and always terminated.
void ToolCopyField(char *field, std::size_t size, const std::string &text);
