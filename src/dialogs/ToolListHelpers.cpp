/*
 * Finds, counts, names and deletes tools in the document's list by type and position. The lookups
 * by position share the template nth, and both deletions share deleteNth; a predicate picks either
 * one exact type or the taper group. Lookups hand out plain pointers into the list, which keeps
 * ownership, so a pointer is no longer valid once its tool has been erased.
 */
#include "dialogs/ToolListHelpers.h"

#include <algorithm>
#include <cstring>

#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"

namespace {

int numberOf(const ToolRef *tool) {
  if (!tool || !tool->tool) return 0;
  // The kind chooses the cast, so it must agree with the record that `tool` points to.
  switch (tool->kind) {
    case TOOL_KIND_MILL: return static_cast<const MillTool *>(tool->tool)->toolNumber;
    case TOOL_KIND_DRILL: return static_cast<const DrillTool *>(tool->tool)->toolNumber;
    case TOOL_KIND_TURN: return static_cast<const TurnTool *>(tool->tool)->toolNumber;
    default: return 0;
  }
}

bool isTaper(const ToolRef *tool) {
  const int type = toolTypeOf(tool);
  return type == 5 || type == 6 || type == 7;
}

template <class Match>
ToolVector::iterator nth(ToolVector &list, int n, Match match) {
  if (n < 0) return list.end();
  for (auto it = list.begin(); it != list.end(); ++it) {
    // The counter drops only on a match. For types 1, 2, 1 and n = 1 with type 1, the first entry
    // lowers n to 0, the second is passed over and the third is returned.
    if (match(it->get()) && n-- == 0) return it;
  }
  return list.end();
}

template <class Match>
int deleteNth(CToolMan *tools, int n, ToolListHost *host, Match match) {
  if (!tools) return 0;
  auto it = nth(tools->m_tools, n, match);
  if (it == tools->m_tools.end()) return 0;
  // Asked before anything is changed, so a refusal leaves list, active tool and status bar as they
  // were. Without a host this test is skipped.
  if (host && host->IsToolUsedByOperations(it->get())) {
    host->Message(TOOL_MSG_USED_BY_OPERATIONS);   // "Object(s) are used in Machining Operation(s)! ..."
    return 0;
  }
  // Must come before the erase: afterwards the active pointer would refer to freed memory.
  if (tools->m_activeTool == it->get()) {
    tools->m_activeTool = nullptr;
    if (host) host->SetToolStatus(nullptr);
  }
  tools->m_tools.erase(it);   // frees the tool with its record
  return 1;
}

}  // namespace

void ToolListGetMaxNumber(const ToolVector &list, int *number) {
  int best = 0;
  bool any = false;
  for (const ToolPtr &t : list) {
    if (!t || !t->tool) continue;
    const int k = numberOf(t.get());
    // The first number is taken as it is, so a list holding only -3 gives -3 and not 0. Entries
    // without a record do not count.
    best = any ? std::max(best, k) : k;
    any = true;
  }
  if (number) *number = any ? best : 0;
}

void ToolListGetNth(const ToolVector &list, int type, int n, ToolRef **tool) {
  // The cast only lets nth be shared with the deletion; nothing is modified here.
  auto &l = const_cast<ToolVector &>(list);
  auto it = nth(l, n, [type](const ToolRef *t) { return toolTypeOf(t) == type; });
  if (tool) *tool = it == l.end() ? nullptr : it->get();
}

void ToolListGetNthTaper(const ToolVector &list, int n, ToolRef **tool) {
  auto &l = const_cast<ToolVector &>(list);
  auto it = nth(l, n, isTaper);
  if (tool) *tool = it == l.end() ? nullptr : it->get();
}

void ToolListCountType(const ToolVector &list, int type, int *count) {
  int c = 0;
  for (const ToolPtr &t : list) c += toolTypeOf(t.get()) == type ? 1 : 0;
  if (count) *count = c;
}

void ToolListIndexOf(const ToolVector &list, const ToolRef *tool, int *position) {
  int p = -1;
  if (tool) {
    const int type = toolTypeOf(tool);
    int seen = 0;
    for (const ToolPtr &t : list) {
      // Compares addresses, not contents. In a list of types 20, 21, 20 the last tool has position
      // 1, since the tool of type 21 is not counted.
      if (t.get() == tool) {
        p = seen;
        break;
      }
      if (toolTypeOf(t.get()) == type) ++seen;
    }
  }
  if (position) *position = p;
}

void ToolListFindByName(const ToolVector &list, const char *name, int type, ToolRef **tool, int *count) {
  // Cleared before the name is tested, so a null name also yields no tool.
  if (tool) *tool = nullptr;
  if (!name) return;
  for (const ToolPtr &t : list) {
    if (toolTypeOf(t.get()) != type) continue;
    if (std::strcmp(toolNameOf(t.get()), name) == 0) {
      if (tool) *tool = t.get();
      return;
    }
    // Adds to the caller's value without resetting it, so the caller has to set a start value.
    if (count) ++*count;
  }
}

int ToolListDeleteNth(CToolMan *tools, int type, int n, ToolListHost *host) {
  return deleteNth(tools, n, host, [type](const ToolRef *t) { return toolTypeOf(t) == type; });
}

int ToolListDeleteNthTaper(CToolMan *tools, int n, ToolListHost *host) { return deleteNth(tools, n, host, isTaper); }

void StringArrayFind(const std::vector<std::string> &array, const std::string &text, int *index) {
  // The result 0 stands both for a match at the first place and for no match.
  int found = 0;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (array[i] == text) {
      found = int(i);
      break;
    }
  }
  if (index) *index = found;
}

std::vector<std::string> ToolListNames(const ToolVector &list, int type) {
  std::vector<std::string> names;
  for (const ToolPtr &t : list)
    if (toolTypeOf(t.get()) == type) names.emplace_back(toolNameOf(t.get()));
  return names;
}

int ToolNumberSpin(int value, bool up) {
  // The largest int stays as it is, because adding 1 would overflow. Downwards, 2 becomes 1, while
  // 1, 0 and negative values do not move.
  if (up) return value < 2147483647 ? value + 1 : value;
  return value > 1 ? value - 1 : value;
}

void ToolCopyField(char *field, std::size_t size, const std::string &text) {
  if (!field || size == 0) return;
  // One byte is held back for the terminator: 20 characters into a field of 16 keep the first 15.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}
