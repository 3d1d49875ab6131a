#pragma once
// Command targets without a window library: each target keeps a table of command id, handler
// and update rule; the frame's routing reaches it through a thin adapter that calls OnCommand
// and OnUpdate.

#include <cstddef>

template <class Target>
struct CommandEntry {
  int id;
  void (Target::*handler)();
  bool (Target::*enabled)() const;   // null: always enabled
};

// Runs the handler of the id; false when the table has no such id.
template <class Target, size_t N>
bool commandRun(Target &target, const CommandEntry<Target> (&table)[N], int id) {
  for (const auto &entry : table) {
    if (entry.id != id) continue;
    if (entry.handler != nullptr) (target.*entry.handler)();
    return true;
  }
  return false;
}

// The update rule of the id into *enabled; false when the table has no such id.
template <class Target, size_t N>
bool commandUpdate(const Target &target, const CommandEntry<Target> (&table)[N], int id, bool *enabled) {
  for (const auto &entry : table) {
    if (entry.id != id) continue;
    *enabled = entry.enabled == nullptr || (target.*entry.enabled)();
    return true;
  }
  return false;
}
