/*
 * Checks the records that open an operation's CLS list and how a later tool change rewrites them.
 * The words helper turns the record ring into strings, so each test compares the complete
 * sequence, including order and number format. Lists come from clsCreateForOperation with no tool
 * or with a turning, drilling or milling tool, and clsUpdateTool is then run on such lists. Small
 * guard types own the lists and the turning tools, so they are released even when an ASSERT leaves
 * a test early.
 */
#include "machining/ClsHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/ttool.h"

namespace {

// The post words of a list as "MAJOR/minor".
std::vector<std::string> words(const ClsList *list) {
  std::vector<std::string> out;
  // The records form a ring and the list points at its first one; an empty list has a null head
  // and gives no words.
  const auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  const ClsRecord *r = head;
  // The ring has no null end, so the walk stops on coming back to the head. The test has to follow
  // the first step, since r starts out equal to head.
  do {
    if (r->type == CLS_POST_WORD) {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      out.push_back(std::string(w->major) + "/" + w->minor);
    } else {
      // Records of other types are kept as text too, so an unexpected one makes the comparison
      // fail instead of passing unseen.
      out.push_back("record " + std::to_string(r->type));
    }
    r = r->next;
  } while (r != head);
  return out;
}

struct ListGuard {
  ClsList *list = nullptr;
  ~ListGuard() { clsFree(&list); }
};

// Owns a turning tool and a reference that points at it, so ref may be used only while this object
// lives.
struct TurnRef {
  TurnTool *tool = nullptr;
  ToolRef ref{};
  TurnRef() {
    EXPECT_EQ(ttoolCreate("OD finish 0.4", 0.4, 12, 4, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &tool), ST_OK);
    // The three numbers differ from each other, so a swap among them would show in the LOADTL and
    // TLDATA texts.
    tool->toolNumber = 7;
    tool->offsetRegister = 3;
    tool->cutcomRegister = 4;
    ref.kind = TOOL_KIND_TURN;
    ref.tool = tool;
  }
  ~TurnRef() { ttoolFree(&tool); }
};

TEST(ClsHeader, MetricWithoutToolGivesModeAndMotionStartOnly) {
  ListGuard g;
  const Point3 origin{1, 2, 3};
  // This matrix is not symmetric, so the checks below tell rows from columns: stored row by row,
  // its ones land at indexes 1, 5 and 6; transposed, they would land at 2, 3 and 7.
  const Matrix3 m{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  const int before = TRINextStamp();
  // Without a tool reference the tool name is dropped as well, and no CUTTER, LOADTL or TLDATA
  // record is written. The leading 1 selects UNIT,4; a 0 gives UNIT,1.
  ASSERT_EQ(clsCreateForOperation(1, "Rough", "ignored", nullptr, &origin, &m, &g.list), ST_OK);
  EXPECT_EQ(words(g.list), (std::vector<std::string>{"MODE/UNIT,4", "MOTION/START"}));
  EXPECT_STREQ(g.list->name, "Rough");
  EXPECT_STREQ(g.list->toolName, "");
  EXPECT_EQ(g.list->toolRadius, 0.0);
  EXPECT_EQ(g.list->origin[2], 3.0);
  EXPECT_EQ(g.list->matrix[1], 1.0);
  EXPECT_EQ(g.list->matrix[6], 1.0);
  EXPECT_GT(g.list->stamp, before);
}

TEST(ClsHeader, TurningToolRecordsComeOutExactly) {
  TurnRef turn;
  // The line break and the tab must each come out as a space, so that the GOTO text stays inside
  // the PPRINT record and cannot start a line of its own.
  std::strcpy(turn.tool->comments, "Insert DNMG\nGOTO/1,2,3\tx");
  ListGuard g;
  const Point3 origin{0, 0, 0};
  const Matrix3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ASSERT_EQ(clsCreateForOperation(0, "Finish", "A tool name much longer than the list keeps", &turn.ref, &origin, &m,
                                  &g.list),
            ST_OK);
  EXPECT_EQ(words(g.list), (std::vector<std::string>{
                               "MODE/UNIT,1",
                               "CUTTER/0.800000,0.000000,0.400000,0.000000,0.000000,0.000000,0.000000",
                               "LOADTL/7",
                               "PPRINT/Insert DNMG GOTO/1,2,3 x",
                               "TLDATA/7,0,3,4,0.000000",
                               "MOTION/START",
                           }));
  // The list keeps the first 31 characters of the name.
  EXPECT_EQ(std::string(g.list->toolName), std::string("A tool name much longer than the list keeps").substr(0, 31));
  EXPECT_EQ(g.list->toolRadius, 0.4);
  EXPECT_EQ(g.list->toolCornerRadius, 0.0);
}

TEST(ClsHeader, DrillingAndMillingCutterValues) {
  DrillTool drill{};
  std::strcpy(drill.name, "Drill 0.5");
  drill.radius = 0.25;
  drill.tipAngle = 118;
  drill.fluteLength = 2;
  drill.pitch = 0.05;
  drill.toolNumber = 3;
  drill.fluteCount = 2;
  drill.adjustRegister = 5;
  drill.cutcomRegister = 6;
  drill.zOffset = 1.5;
  ToolRef dref{TOOL_KIND_DRILL, nullptr, &drill};
  ListGuard d;
  ASSERT_EQ(clsCreateForOperation(0, "Drill", "Drill 0.5", &dref, nullptr, nullptr, &d.list), ST_OK);
  // The first CUTTER value is the diameter, 2 * 0.25 = 0.5. The fifth follows from the tip angle:
  // (180 - 118) / 2 = 31. The last is the flute length.
  EXPECT_EQ(words(d.list), (std::vector<std::string>{
                               "MODE/UNIT,1",
                               "CUTTER/0.500000,0.000000,0.250000,0.000000,31.000000,0.000000,2.000000",
                               "LOADTL/3",
                               "TLDATA/3,2,5,6,1.500000",
                               "MOTION/START",
                           }));
  EXPECT_EQ(d.list->toolTipAngle, 118.0);
  // For a rotation matrix the diagonal sums to 3 only when it is the identity.
  EXPECT_EQ(d.list->matrix[0] + d.list->matrix[4] + d.list->matrix[8], 3.0) << "no frame given: the world frame";
  // The pitch appears in no record text; it is kept only in a field of the list.
  EXPECT_EQ(d.list->toolPitch, 0.05);

  MillTool mill{};
  mill.radius = 0.25;
  mill.cornerRadius = 0.05;
  mill.fluteLength = 1;
  mill.taperAngle = 2;
  mill.toolNumber = 12;
  mill.fluteCount = 4;
  mill.adjustRegister = 12;
  mill.cutcomRegister = 32;
  mill.zOffset = -0.25;
  ToolRef mref{TOOL_KIND_MILL, nullptr, &mill};
  ListGuard ml;
  ASSERT_EQ(clsCreateForOperation(1, "Pocket", "EM", &mref, nullptr, nullptr, &ml.list), ST_OK);
  // With a corner radius the third CUTTER value is the radius less the corner, 0.25 - 0.05 = 0.2,
  // and the corner radius stands on both sides of it. The taper angle comes sixth.
  EXPECT_EQ(words(ml.list), (std::vector<std::string>{
                                "MODE/UNIT,4",
                                "CUTTER/0.500000,0.050000,0.200000,0.050000,0.000000,2.000000,1.000000",
                                "LOADTL/12",
                                "TLDATA/12,4,12,32,-0.250000",
                                "MOTION/START",
                            }));
}

// The list argument works both ways: a null pointer receives a new list, while an existing list
// keeps its address and loses its old records. Had the point survived, it would show up as a
// "record" entry.
TEST(ClsHeader, AnExistingListIsEmptiedAndReused) {
  ListGuard g;
  ASSERT_EQ(clsCreate(&g.list), ST_OK);
  const Point3 p{1, 1, 1};
  ASSERT_EQ(clsAddPoint(&p, g.list), ST_OK);
  ClsList *same = g.list;
  ASSERT_EQ(clsCreateForOperation(0, "Again", nullptr, nullptr, nullptr, nullptr, &g.list), ST_OK);
  EXPECT_EQ(g.list, same);
  EXPECT_EQ(words(g.list), (std::vector<std::string>{"MODE/UNIT,1", "MOTION/START"}));
  EXPECT_EQ(clsCreateForOperation(0, "x", nullptr, nullptr, nullptr, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(ClsHeader, UpdateToolRewritesTheToolTextsAndTheOperationComment) {
  TurnRef turn;
  ListGuard g;
  ASSERT_EQ(clsCreateForOperation(0, "Finish", "old", &turn.ref, nullptr, nullptr, &g.list), ST_OK);
  ClsRecord *motion = clsFindMotionStart(g.list);
  ASSERT_NE(motion, nullptr);
  // Each insertion goes behind the record that motion points at and moves motion on to the new
  // one, so the three texts end up in the order in which they are inserted.
  ASSERT_EQ(clsInsertPostWord("PPRINT", "SETUP NOTE", g.list, &motion), ST_OK);
  ASSERT_EQ(clsInsertPostWord("PPRINT", "OPERATION: Finish", g.list, &motion), ST_OK);
  ASSERT_EQ(clsInsertPostWord("PPRINT", "OPERATION: second", g.list, &motion), ST_OK);

  TurnRef other;
  other.tool->tipRadius = 0.8;
  other.tool->toolNumber = 9;
  other.tool->offsetRegister = 11;
  std::strcpy(other.tool->name, "Rough 0.8");
  // The carriage return and the line feed each become a space, hence the two spaces before FINI.
  // Only the first OPERATION comment is rewritten; the second one and the setup note stay as they
  // were.
  ASSERT_EQ(clsUpdateTool("Finish\r\nFINI", &other.ref, g.list), ST_OK);
  EXPECT_STREQ(g.list->toolName, "Rough 0.8");
  EXPECT_EQ(g.list->toolRadius, 0.8);
  EXPECT_EQ(words(g.list), (std::vector<std::string>{
                               "MODE/UNIT,1",
                               "CUTTER/1.600000,0.000000,0.800000,0.000000,0.000000,0.000000,0.000000",
                               "LOADTL/9",
                               "TLDATA/9,0,11,4,0.000000",
                               "MOTION/START",
                               "PPRINT/SETUP NOTE",
                               "PPRINT/OPERATION: Finish  FINI",
                               "PPRINT/OPERATION: second",
                           }));
  // Having neither text nor tool to apply is no error, but a null list is, and with a different
  // status from the one clsCreateForOperation gives for its null argument.
  EXPECT_EQ(clsUpdateTool(nullptr, nullptr, g.list), ST_OK);
  EXPECT_EQ(clsUpdateTool("x", &other.ref, nullptr), ST_NULL_REF);
}

// The update rewrites records that are already there and inserts none, so a list created without a
// tool keeps its two records and gets no operation comment either. The tool name field is still
// set from the new tool.
TEST(ClsHeader, UpdateToolAddsNothingToAListWithoutToolRecords) {
  TurnRef turn;
  ListGuard g;
  ASSERT_EQ(clsCreateForOperation(1, "Op", nullptr, nullptr, nullptr, nullptr, &g.list), ST_OK);
  ASSERT_EQ(clsUpdateTool("Renamed", &turn.ref, g.list), ST_OK);
  EXPECT_EQ(words(g.list), (std::vector<std::string>{"MODE/UNIT,4", "MOTION/START"}));
  EXPECT_STREQ(g.list->toolName, "OD finish 0.4");
  EXPECT_STREQ(g.list->name, "Op") << "the list name is the operation's, kept";
}

}  // namespace
