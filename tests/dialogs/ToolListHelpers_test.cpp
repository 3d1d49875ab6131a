// The tool-list helpers over a mixed list: lookups by type and position, numbers, names, the
// refused and the done deletions, the material lookup, the spins and the fixed fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/ToolListHelpers.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"
#include "model/CToolMan.h"

namespace {

// Builds one mill in two steps: MTOOLCreate fills a raw MillTool, then ToolCreate wraps it in a
// ToolRef, which the returned ToolPtr takes over. MTOOL_FLAT gets 0 for the two conditional
// arguments, the taper kinds 1 and 5. The checks are EXPECT and not ASSERT because a fatal
// assertion can't be used in a function that returns a value.
ToolPtr mill(const char *name, int kind, int number) {
  MillTool *m = nullptr;
  EXPECT_EQ(MTOOLCreate(name, 0, 10, kind == MTOOL_FLAT ? 0 : 1, 25, 75, kind == MTOOL_FLAT ? 0 : 5, 0, 0, 0, kind,
                        10, 0, nullptr, &m),
            0);
  m->toolNumber = number;
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_MILL, m, 0, nullptr, nullptr, nullptr, &ref), 0);
  return ToolPtr(ref);
}

ToolPtr turn(const char *name, int number) {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolCreate(name, 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, TURN_INSERT_DIAMOND, &t), 0);
  t->toolNumber = number;
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_TURN, t, 0, nullptr, nullptr, nullptr, &ref), 0);
  return ToolPtr(ref);
}

struct Host : ToolListHost {
  std::vector<const ToolRef *> used;
  std::vector<int> messages;
  // The list starts with a marker pointer that is compared or counted but never dereferenced. So
  // size 1 means that SetToolStatus was not called, and a later null entry is a real call that
  // clears the status.
  std::vector<const ToolRef *> status{reinterpret_cast<const ToolRef *>(1)};
  bool IsToolUsedByOperations(const ToolRef *tool) override {
    for (const ToolRef *u : used)
      if (u == tool) return true;
    return false;
  }
  void Message(int id) override { messages.push_back(id); }
  void SetToolStatus(const ToolRef *tool) override { status.push_back(tool); }
};

struct Mixed {
  CToolMan tools;
  ToolRef *ball, *d1, *taper, *d2, *flat, *taperBall;
  // The types are interleaved so that a position within a type differs from the position in the
  // list: d2 is entry 3 but the second diamond insert. The members are borrowed pointers, valid
  // only while m_tools holds the tool. Note that member ball is named "Ball" and member flat is
  // named "ball".
  Mixed() {
    tools.m_tools.push_back(mill("Ball", MTOOL_FLAT, 3));
    tools.m_tools.push_back(turn("Diamond Insert1", 7));
    tools.m_tools.push_back(mill("Taper", MTOOL_TAPER_FLAT, 2));
    tools.m_tools.push_back(turn("Diamond Insert2", 1));
    tools.m_tools.push_back(mill("ball", MTOOL_FLAT, 4));
    tools.m_tools.push_back(mill("TaperBall", MTOOL_TAPER_BALL, 5));
    ball = tools.m_tools[0].get();
    d1 = tools.m_tools[1].get();
    taper = tools.m_tools[2].get();
    d2 = tools.m_tools[3].get();
    flat = tools.m_tools[4].get();
    taperBall = tools.m_tools[5].get();
  }
};

TEST(ToolListHelpers, LookupsByTypeAndPosition) {
  Mixed m;
  const ToolVector &list = m.tools.m_tools;
  int n = -5;
  ToolListGetMaxNumber(list, &n);
  EXPECT_EQ(n, 7);
  // n still holds 7 here, so the 0 shows that an empty list writes a result and does not leave the
  // old one.
  ToolListGetMaxNumber(ToolVector{}, &n);
  EXPECT_EQ(n, 0);

  ToolRef *t = nullptr;
  ToolListGetNth(list, TURN_INSERT_DIAMOND, 1, &t);
  EXPECT_EQ(t, m.d2);
  // One past the last match: t still points at d2 and must be overwritten with null.
  ToolListGetNth(list, TURN_INSERT_DIAMOND, 2, &t);
  EXPECT_EQ(t, nullptr);
  ToolListGetNth(list, MTOOL_FLAT, -1, &t);
  EXPECT_EQ(t, nullptr);
  // The taper lookup counts both taper kinds as one sequence: "Taper" is 0 and "TaperBall" is 1.
  ToolListGetNthTaper(list, 1, &t);
  EXPECT_EQ(t, m.taperBall);

  ToolListCountType(list, MTOOL_FLAT, &n);
  EXPECT_EQ(n, 2);
  ToolListIndexOf(list, m.flat, &n);
  EXPECT_EQ(n, 1);
  ToolListIndexOf(list, m.d2, &n);
  EXPECT_EQ(n, 1);
  // A tool of a listed type that is not itself in the list gives -1, so 0 stays a real position.
  ToolPtr stranger = turn("Stranger", 9);
  ToolListIndexOf(list, stranger.get(), &n);
  EXPECT_EQ(n, -1);

  // Case-sensitive, and the count passes the other names of the type only.
  int count = 0;
  ToolListFindByName(list, "ball", MTOOL_FLAT, &t, &count);
  EXPECT_EQ(t, m.flat);
  EXPECT_EQ(count, 1);
  count = 0;
  // No diamond insert has this name, so both are passed and the count ends at 2, the number of
  // tools of the type.
  ToolListFindByName(list, "Ball", TURN_INSERT_DIAMOND, &t, &count);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(count, 2);

  EXPECT_EQ(ToolListNames(list, TURN_INSERT_DIAMOND), (std::vector<std::string>{"Diamond Insert1", "Diamond Insert2"}));
}

TEST(ToolListHelpers, DeleteRefusedWhenUsedAndClearsTheActiveTool) {
  Mixed m;
  Host host;
  host.used.push_back(m.d1);
  m.tools.m_activeTool = m.d1;
  EXPECT_EQ(ToolListDeleteNth(&m.tools, TURN_INSERT_DIAMOND, 0, &host), 0);
  EXPECT_EQ(host.messages, std::vector<int>{62033});
  EXPECT_EQ(m.tools.m_tools.size(), 6u);
  EXPECT_EQ(m.tools.m_activeTool, m.d1);
  EXPECT_EQ(host.status.size(), 1u);

  // A position past the last tool of the type returns 0, as the refused deletion does.
  EXPECT_EQ(ToolListDeleteNth(&m.tools, TURN_INSERT_DIAMOND, 5, &host), 0);

  // A tool that is not active leaves the active tool and the status bar alone.
  EXPECT_EQ(ToolListDeleteNth(&m.tools, TURN_INSERT_DIAMOND, 1, &host), 1);
  EXPECT_EQ(m.tools.m_activeTool, m.d1);
  EXPECT_EQ(host.status.size(), 1u);

  // The active tool is now the one deleted, so both the active pointer and the status must be
  // cleared. With d2 already gone, 6 - 2 leaves 4 tools.
  m.tools.m_activeTool = m.taperBall;
  EXPECT_EQ(ToolListDeleteNthTaper(&m.tools, 1, &host), 1);
  EXPECT_EQ(m.tools.m_activeTool, nullptr);
  ASSERT_EQ(host.status.size(), 2u);
  EXPECT_EQ(host.status[1], nullptr);
  EXPECT_EQ(ToolListNames(m.tools.m_tools, MTOOL_TAPER_BALL).size(), 0u);
  EXPECT_EQ(m.tools.m_tools.size(), 4u);
}

TEST(ToolListHelpers, MaterialsSpinsAndFields) {
  const std::vector<std::string> materials{"HSS", "Carbide", "carbide"};
  const struct {
    const char *text;
    int index;
  } cases[] = {{"HSS", 0}, {"Carbide", 1}, {"carbide", 2}, {"Ceramic", 0}, {"", 0}};
  // An unknown name gives 0, the same answer as the first material, so a caller can't tell
  // "Ceramic" from "HSS" by the index. Starting from -1 shows that the index is written in each
  // case.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int index = -1;
    StringArrayFind(materials, c.text, &index);
    EXPECT_EQ(index, c.index);
  }

  EXPECT_EQ(ToolNumberSpin(1, false), 1);
  // The down arrow stops at 1: 2 goes to 1 and 1 stays. Values already below 1 are not pulled up
  // to it.
  EXPECT_EQ(ToolNumberSpin(2, false), 1);
  EXPECT_EQ(ToolNumberSpin(1, true), 2);
  EXPECT_EQ(ToolNumberSpin(0, false), 0);     // a typed 0 is kept
  EXPECT_EQ(ToolNumberSpin(-3, true), -2);

  char field[8];
  // The fill byte makes a missing terminator visible. Of the 1023 characters, 7 fit in the 8 bytes
  // and the last byte is the zero.
  std::memset(field, 'x', sizeof field);
  ToolCopyField(field, sizeof field, std::string(1023, 'M'));
  EXPECT_EQ(std::string(field), "MMMMMMM");
  ToolCopyField(field, sizeof field, "HSS");
  EXPECT_EQ(std::string(field), "HSS");
}

}  // namespace
