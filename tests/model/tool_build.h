#pragma once
// Tools and holders as the model's tests build them.

#include <gtest/gtest.h>

#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"
#include "model/CToolMan.h"

namespace modeltest {

inline ToolPtr millTool(const char *name, double diameter = 10) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate(name, 0, diameter, 0, 20, 60, 0, 0, 0, 0, 1, 0, 0, nullptr, &t), 0);
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_MILL, t, 0, nullptr, nullptr, nullptr, &ref), 0);
  return ToolPtr(ref);
}

inline ToolPtr drillTool(const char *name, double diameter = 6) {
  DrillTool *t = nullptr;
  EXPECT_EQ(DToolCreate(name, 0, diameter, 20, 60, 118, 0, 0, 0, 0, 0, &t), 0);
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_DRILL, t, 0, nullptr, nullptr, nullptr, &ref), 0);
  return ToolPtr(ref);
}

inline ToolPtr turnTool(const char *name, int kind = TURN_INSERT_DIAMOND) {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolCreate(name, 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, kind, &t), 0);
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_TURN, t, 0, nullptr, nullptr, nullptr, &ref), 0);
  return ToolPtr(ref);
}

inline HolderPtr holder(const char *name, int kind = 0) {
  ToolHolder *h = nullptr;
  EXPECT_EQ(ToolCreateHolder(name, 0, 0, 0, 0, 16, 40, 0, 30, 0, 0, 0, 0, kind, 0, &h), 0);
  return HolderPtr(h);
}

// A tool set: holders H0 and H1; a mill on H1, a drill without holder, a turning tool on H0 and
// a second mill sharing H1.
inline void fillTools(CToolMan *man) {
  HolderVector holders;
  holders.push_back(holder("H0"));
  holders.push_back(holder("H1"));
  ToolVector tools;
  tools.push_back(millTool("Mill 10"));
  tools.push_back(drillTool("Drill 6"));
  tools.push_back(turnTool("CNMG"));
  tools.push_back(millTool("Mill 8", 8));
  tools[0]->holder = holders[1].get();
  tools[2]->holder = holders[0].get();
  tools[3]->holder = holders[1].get();
  man->SetToolData(&holders);
  man->SetTools(&tools);
}

inline std::vector<std::string> toolNames(const ToolVector &tools) {
  std::vector<std::string> names;
  for (const auto &t : tools) names.push_back(toolNameOf(t.get()));
  return names;
}

// The holder name of each tool ("" without one).
inline std::vector<std::string> holderNames(const ToolVector &tools) {
  std::vector<std::string> names;
  for (const auto &t : tools) names.push_back(t->holder != nullptr ? t->holder->name : "");
  return names;
}

}  // namespace modeltest
