/*
 * Checks the table of named variables that carries a post definition's settings and the current
 * state of a run. A build creates the entries and fills an array of direct pointers to them; phase
 * updates then reset groups of entries, and setters copy parsed command words into them. Most
 * setters return how many values changed or a success flag, and mark entries as pending or leave
 * them written. The order is definition, build, run-start phase, setters, because each step reads
 * what the one before it left in the table.
 */
#include "post/PpgTabUtil.h"

#include "core/array.h"
#include "core/status.h"
#include "post/PostCommand.h"
#include "post/Tab.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Every test gets its own definition with default settings, while the table starts as null and is
// built by the test itself, so a test can alter the definition first. The slots point to entries
// of the table and must not be used once it is freed.
class CatalogueTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  PostVarSlots slots{};

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
  }
  void TearDown() override {
    TabFree(&table);
    ppgFreePost(&post);
  }
  // Both groups, as the post-processor builds them.
  void buildRun() {
    // The second build extends the table made by the first, so the order matters. A failed ASSERT
    // here leaves only this helper, not the calling test. Success is 1 here, not ST_OK.
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &slots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &slots), 1);
  }
  // A missing name is recorded as a failure and gives null, which callers that go straight to a
  // field would then dereference.
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
  std::string text(const char *name) {
    PostVar *v = var(name);
    return v ? v->text : "<missing>";
  }
};

TEST_F(CatalogueTest, FirstGroupInTheEditorsOrderWithExplanations) {
  ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &slots), 1);
  // The position in this group is also the index of the explanation, so inserting or moving an
  // entry shifts both. Valid indexes run from 0 to 143; -1 and 144 give null.
  ASSERT_EQ(TabCount(table), 144);
  EXPECT_EQ(TabAt(table, 0)->name, "[DELIMITER]");
  EXPECT_EQ(TabAt(table, 11)->name, "[EOB]");
  EXPECT_EQ(TabAt(table, 28)->name, "[CYCL_1/TPI]");
  EXPECT_EQ(TabAt(table, 143)->name, "[THREAD_INFEED_TYPE]");
  EXPECT_STREQ(PpgTabUtilGetExplanation(0), "The delimiter between values.");
  EXPECT_STREQ(PpgTabUtilGetExplanation(16), "Spindle (Block forrmat)");
  EXPECT_STREQ(PpgTabUtilGetExplanation(31), "Orient for cyles");
  EXPECT_EQ(PpgTabUtilGetExplanation(144), nullptr);
  EXPECT_EQ(PpgTabUtilGetExplanation(-1), nullptr);
  for (int i = 0; i < 144; ++i) {
    const char *explanation = PpgTabUtilGetExplanation(i);
    ASSERT_NE(explanation, nullptr) << i;
    EXPECT_GT(std::strlen(explanation), 0u);
  }
  // The register of cutter compensation is an integer for the editor.
  PostVar *cutcom = var("[TOOL_CUTCOM_REG]");
  EXPECT_EQ(cutcom->kind, PV_INTEGER);
  EXPECT_EQ(cutcom->text, "0");
  // The slot must hold the very entry that a look-up by name finds, not a copy.
  EXPECT_EQ(slots.var[PVS_TOOL_CUTCOM_REG], cutcom);
  EXPECT_EQ(slots.var[PVS_TRANS_ERROR], nullptr);  // only the post-processor's group has it
}

TEST_F(CatalogueTest, RunBuildFillsEverySlot) {
  for (PostVar *&p : slots.var) p = reinterpret_cast<PostVar *>(0x1);  // stale pointers are cleared
  buildRun();
  // The run build ends with one entry for each slot: 106 reals, 48 texts, 17 integers and 2 longs
  // make 173, which is 29 more than the first group's 144.
  ASSERT_EQ(TabCount(table), PV_SLOT_COUNT);
  std::map<uint32_t, int> kinds;
  for (int slot = 0; slot < PV_SLOT_COUNT; ++slot) {
    PostVar *entry = slots.var[slot];
    ASSERT_NE(entry, nullptr) << slot;
    // Ties the order of the slot numbers to the names in the table; a slot added in one place and
    // not the other would shift every later name.
    EXPECT_EQ(entry->name, PpgTabUtilSlotName(slot));
    PostVar *found = nullptr;
    ASSERT_EQ(TabFind(table, entry->name, &found), 1);
    EXPECT_EQ(found, entry);
    ++kinds[entry->kind];
  }
  EXPECT_EQ(kinds[PV_REAL], 106);
  EXPECT_EQ(kinds[PV_TEXT], 48);
  EXPECT_EQ(kinds[PV_INTEGER], 17);
  EXPECT_EQ(kinds[PV_LONG], 2);
  EXPECT_STREQ(PpgTabUtilSlotName(PVS_EOB), "[EOB]");
  // The variable's name contains a real minus sign, which the constant has to spell out.
  EXPECT_STREQ(PpgTabUtilSlotName(PVS_CYCL_Z_MINUS_DEPTH), "[CYCL_Z-DEPTH]");
  EXPECT_STREQ(PpgTabUtilSlotName(PVS_SPINDLE_SPD_MAX), "[SPINDLE_SPD_MAX]");
  EXPECT_EQ(PpgTabUtilSlotName(PV_SLOT_COUNT), nullptr);

  // The post-processor's group makes the compensation register a real.
  EXPECT_EQ(slots.var[PVS_TOOL_CUTCOM_REG]->kind, PV_REAL);
  EXPECT_EQ(slots.var[PVS_TOOL_CUTCOM_REG]->text, "0.0");
}

TEST_F(CatalogueTest, InitialValuesFromTheDefinition) {
  // The definition is changed before the build because the build copies these codes into the
  // entries' texts.
  post->GENERAL.EndBlockCharacter = ";";
  post->HELIXSPIRAL.ClockwiseArcCodeHelix = "G02";
  post->GENERAL.OutputPlusSign = 1;
  buildRun();
  struct Case {
    int slot;
    uint32_t kind;
    const char *text;
  } cases[] = {
      {PVS_EOB, PV_TEXT, ";"},
      {PVS_SEQ_PRECHAR, PV_TEXT, "N"},
      {PVS_START_CHAR, PV_TEXT, "%"},
      {PVS_STOP_CHAR, PV_TEXT, "%"},
      {PVS_DELIMITER, PV_TEXT, " "},
      {PVS_SPINDLE_ARC, PV_TEXT, "M3"},
      {PVS_SPINDLE_SPD_TYPE, PV_TEXT, "G96"},
      {PVS_LINEAR, PV_TEXT, "G01"},
      {PVS_RAPID, PV_TEXT, "G00"},
      {PVS_CCW_ARC, PV_TEXT, "G03"},
      {PVS_CW_ARC, PV_TEXT, "G02"},
      {PVS_HELIX_CW_ARC, PV_TEXT, "G02"},
      {PVS_SPIRAL_CW_ARC, PV_TEXT, ""},
      {PVS_SEQNUM, PV_LONG, "0"},
      {PVS_PARTNUM, PV_LONG, "0"},
      {PVS_TRANS_ERROR, PV_INTEGER, "0"},
      {PVS_FEEDRATE, PV_REAL, "0.0"},  // zero gets no plus sign
      {PVS_START_POSITION_X, PV_REAL, "0"},
      {PVS_PREV_K, PV_REAL, "1"},
      {PVS_DATE, PV_TEXT, ""},
      {PVS_COMP_LEFT, PV_TEXT, ""},
  };
  for (const Case &c : cases) {
    PostVar *v = slots.var[c.slot];
    ASSERT_NE(v, nullptr) << c.slot;
    EXPECT_EQ(v->kind, c.kind) << v->name;
    EXPECT_EQ(v->text, c.text) << v->name;
    // Nothing is pending or written yet after a build; the modal states are set by the phases and
    // setters.
    EXPECT_EQ(v->modalState, 0) << v->name;
  }
  // Text and number are stored separately, so both are checked: "1" in the text and 1.0 in the
  // value.
  EXPECT_EQ(slots.var[PVS_PREV_K]->realValue, 1.0);
}

TEST_F(CatalogueTest, DelimiterVariants) {
  struct Case {
    int delimiter;
    const char *user;
    const char *text;
  } cases[] = {{0, ",", ""}, {1, ",", " "}, {2, ",", "\t"}, {3, ",", ","}, {3, "", ""}, {7, ";", ";"}};
  // Choices 0, 1 and 2 give nothing, a blank and a tab and ignore the user's text. Both 3 and 7
  // take the user's text, even when it is empty.
  for (const Case &c : cases) {
    post->GENERAL.Delimiter = c.delimiter;
    post->GENERAL.UserDefinedDelimiter = c.user;
    // Starting from a freed table keeps the text of the case before from passing for the new one.
    TabFree(&table);
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &slots), 1);
    EXPECT_EQ(slots.var[PVS_DELIMITER]->text, c.text) << c.delimiter;
  }
}

TEST_F(CatalogueTest, RunStartPhase) {
  buildRun();
  ASSERT_EQ(PpgTabUtilUpdateTable(post, PUP_RUN_START, &table), 1);
  EXPECT_EQ(var("[SPINDLE_SPD]")->realValue, 100.0);
  // A whole real keeps its decimal point but loses its zeros, so 100.0 is written "100.".
  EXPECT_EQ(text("[SPINDLE_SPD]"), "100.");
  EXPECT_EQ(var("[SPINDLE_SPD_MAX]")->realValue, 10000.0);
  EXPECT_EQ(var("[FEEDRATE]")->realValue, 100.0);
  EXPECT_EQ(text("[FEEDRATE]"), "100.");
  EXPECT_EQ(text("[ZFEEDRATE]"), "100.");
  // No tool is loaded yet; -1 cannot be mistaken for the 0 the tables are built with, and the
  // first load passes it on to the previous tool number.
  EXPECT_EQ(var("[TOOL_NUM]")->intValue, -1);
  EXPECT_EQ(var("[PREV_TOOL_NUM]")->intValue, -1);
  EXPECT_EQ(var("[SEQNUM]")->kind, PV_LONG);
  // The build leaves 0 here, and the run-start phase moves the sequence number to 1.
  EXPECT_EQ(var("[SEQNUM]")->intValue, 1);
  EXPECT_EQ(var("SCALE_FOR_UNITS")->realValue, 1.0);
  // The text is the name of another variable, not a code such as G01, so it must be resolved
  // through the table before it means anything.
  EXPECT_EQ(text("[G_CODE]"), "[LINEAR]");
  // These two start with their own names as text, so they are neither empty nor equal to
  // "[LINEAR]".
  EXPECT_EQ(text("BEF_GCODE"), "BEF_GCODE");
  EXPECT_EQ(text("BEF_PMODE"), "BEF_PMODE");
  EXPECT_EQ(text("BEF_URMODE"), "[LINEAR]");
  EXPECT_EQ(text("[CLNT_CODE]"), "[CLNT_CODE]");
  EXPECT_EQ(text("[CYCL_CODE]"), "[CYCL_CODE]");
  EXPECT_EQ(text("[CIR_PLANE]"), "G17");
  EXPECT_EQ(text("[OUTPUT_UNITS_CODE]"), "G20");
  EXPECT_EQ(text("[OUTPUT_MODE_CODE]"), "G90");
  EXPECT_EQ(text("[FEEDRATE_CODE]"), "F");
  EXPECT_EQ(text("[SPINDLE_CODE]"), "S");
  EXPECT_EQ(text("[ROTATION_AXIS]"), "A");
  EXPECT_EQ(text("[ROTATION_MODE]"), "G90");
  EXPECT_EQ(text("[ROTATION_DIR]"), "-");
  EXPECT_EQ(var("[ENGAGE_FEED]")->kind, PV_INTEGER);
  // The two blocks start as written, while the registers, angles and positions below start as
  // pending.
  EXPECT_EQ(var("[SPINDLE_BLK]")->modalState, PV_WRITTEN);
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_WRITTEN);
  EXPECT_EQ(var("[TOOL_ADJST_REG]")->modalState, PV_PENDING);
  EXPECT_EQ(var("[ANGLE]")->modalState, PV_PENDING);
  EXPECT_EQ(var("[NEXT_R]")->modalState, PV_PENDING);
  EXPECT_EQ(var("[CYCL_INCR]")->modalState, PV_PENDING);
  for (const char *axis : {"[NEXT_X]", "[NEXT_Y]", "[NEXT_Z]"}) {
    EXPECT_EQ(text(axis), "0.0");
    EXPECT_EQ(var(axis)->modalState, PV_PENDING);
  }
  for (const char *name : {"[NEXT_I]", "[NEXT_J]", "[NEXT_K]", "[CENTER_X]", "[CENTER_Y]", "[CENTER_Z]"}) {
    // The axis positions read "0.0" and these read "0", though both are zero, so code comparing
    // texts must not treat them as alike.
    EXPECT_EQ(text(name), "0") << name;
    EXPECT_EQ(var(name)->modalState, PV_PENDING) << name;
  }
  EXPECT_EQ(text("[CURR_Y]"), "0.0");
  EXPECT_EQ(var("[CURR_Y]")->modalState, 0);
  // Variables no code sets stay empty.
  for (const char *name : {"[DATE]", "[TIME]", "[PROGRAM_NAME]", "[COMP_LEFT]", "[COMP_OFF]", "[COMP_RIGHT]"})
    EXPECT_EQ(text(name), "") << name;

  post->GENERAL.Units = 1;
  post->GENERAL.Mode = 1;
  // The phase can run again on the same table without a rebuild and picks up the changed
  // definition: Units 1 gives G21, and Mode 1 and 2 give G91 and G92.
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  EXPECT_EQ(text("[OUTPUT_UNITS_CODE]"), "G21");
  EXPECT_EQ(text("[OUTPUT_MODE_CODE]"), "G91");
  post->GENERAL.Mode = 2;
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  EXPECT_EQ(text("[OUTPUT_MODE_CODE]"), "G92");
}

TEST_F(CatalogueTest, PhasesDuringTheRun) {
  buildRun();
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);

  // Tool loads change nothing.
  std::vector<std::string> before;
  // Only the texts are recorded, so a change to a number or modal state alone would pass this
  // check unnoticed.
  for (int i = 0; i < TabCount(table); ++i) before.push_back(TabAt(table, i)->text);
  PpgTabUtilUpdateTable(post, PUP_TOOL_LOAD, &table);
  for (int i = 0; i < TabCount(table); ++i) EXPECT_EQ(TabAt(table, i)->text, before[size_t(i)]);

  // Writing the number directly leaves the text behind, which is enough here because only intValue
  // is read back.
  var("[TOOL_NUM]")->intValue = 5;
  PpgTabUtilUpdateTable(post, PUP_CL_FILE, &table);
  // The blocks are templates: a letter followed by the names of the variables whose values belong
  // there.
  EXPECT_EQ(text("[FEEDRATE_BLK]"), "F[FEEDRATE]");
  EXPECT_EQ(text("[SPINDLE_BLK]"), "S[SPINDLE_SPD][SPINDLE_ARC]");
  EXPECT_EQ(var("[TOOL_NUM]")->intValue, 5);  // carries over from one CL file to the next

  // Set to written first, so that the switch to pending must come from the phase.
  var("[FEEDRATE]")->modalState = PV_WRITTEN;
  PpgTabUtilUpdateTable(post, PUP_AFTER_CYCLE, &table);
  EXPECT_EQ(var("[FEEDRATE]")->modalState, PV_PENDING);
  EXPECT_EQ(var("[FEEDRATE_BLK]")->modalState, PV_PENDING);

  PpgTabUtilUpdateTable(post, PUP_RUN_END, &table);
  EXPECT_EQ(text("[NEXT_X]"), "[NEXT_X]");
  // The kind stays real although the text is now the variable's own name, so the kind alone does
  // not show that the text is a number.
  EXPECT_EQ(var("[NEXT_X]")->kind, PV_REAL);
}

TEST_F(CatalogueTest, EditorPreviewPhase) {
  // The preview needs just the first group; the post-processor's own variables are not built here.
  ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &slots), 1);
  PpgTabUtilUpdateTable(post, PUP_PREVIEW, &table);
  // Where a variable may take one of two different codes, the preview shows both in braces. If
  // both are empty, as for the speed type below, the text is empty rather than "{/}".
  EXPECT_EQ(text("[SPINDLE_ARC]"), "{M03/M04}");
  EXPECT_EQ(text("[G_CODE]"), "{G01/G00}");
  EXPECT_EQ(text("[SPINDLE_SPD_TYPE]"), "");
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "");
  // The preview puts the address letter in front of the value, which the run-start phase does not
  // do.
  EXPECT_EQ(text("[NEXT_X]"), "X0.0");
  EXPECT_EQ(text("[NEXT_R]"), "R0");
  EXPECT_EQ(text("[LINEAR]"), "G01");

  // Both directions now share M03, so a single code is shown without braces.
  post->SPINDLE.CClockwiseRotationCode = "M03";
  post->SPINDLE.ConstantRotationSpeed = "G97";
  post->SPINDLE.ConstantSurfaceSpeed = "G96";
  post->FEEDRATE.UnitsPerMinute = "G94";
  post->MOTION.LinearMotionCode = "";
  PpgTabUtilUpdateTable(post, PUP_PREVIEW, &table);
  EXPECT_EQ(text("[SPINDLE_ARC]"), "M03");
  EXPECT_EQ(text("[SPINDLE_SPD_TYPE]"), "{G97/G96}");
  // One empty code is treated in two ways: the feedrate units keep the braces and slash, "{G94/}",
  // while the motion code falls back to G00 alone.
  EXPECT_EQ(text("[FEEDRATE_UNITS_CODE]"), "{G94/}");
  EXPECT_EQ(text("[G_CODE]"), "G00");
}

TEST_F(CatalogueTest, PhasesSkipMissingVariables) {
  ASSERT_EQ(TabCreate(&table), ST_OK);
  PostVar only;
  only.name = "[NEXT_X]";
  ASSERT_EQ(TabAdd(table, &only), ST_OK);
  // All phases run in turn on a table holding one variable, and each must pass over the names it
  // does not find. The text checked next is the preview's, which replaces what the earlier phases
  // wrote.
  for (int phase = 0; phase <= 5; ++phase) EXPECT_EQ(PpgTabUtilUpdateTable(post, phase, &table), 1);
  EXPECT_EQ(text("[NEXT_X]"), "X0.0");
  PostVarTable *none = nullptr;
  // An update accepts a null table and reports 1, whereas the build reports -1 for a null
  // definition or table address.
  EXPECT_EQ(PpgTabUtilUpdateTable(post, 0, &none), 1);
  EXPECT_EQ(PpgTabUtilBuildTable(post, nullptr, &slots), -1);
  EXPECT_EQ(PpgTabUtilBuildTable(nullptr, &table, &slots), -1);
}

TEST_F(CatalogueTest, SpindleSetter) {
  buildRun();
  // The run-start phase supplies the speed of 100 and the maximum of 10000 that the changes below
  // are counted against.
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  SpindleWord w{};
  w.speed = 20000;
  w.maxSpeed = 8000;
  w.direction = 5;
  w.speedTypeCode = 10;
  // Both speeds change, the type text becomes the (empty) rotation-speed code, the direction M03.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, table), 4);
  // The speed of 20000 is held at 10000, not at the word's own maximum of 8000, and the correction
  // is counted in TRANS_WARNING.
  EXPECT_EQ(var("[SPINDLE_SPD]")->realValue, 10000.0);
  EXPECT_EQ(text("[SPINDLE_SPD]"), "10000.");
  EXPECT_EQ(var("[SPINDLE_SPD_MAX]")->realValue, 8000.0);
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 1);
  EXPECT_EQ(text("[SPINDLE_ARC]"), "M03");
  EXPECT_EQ(var("[SPINDLE_BLK]")->modalState, PV_PENDING);

  var("[SPINDLE_BLK]")->modalState = PV_WRITTEN;
  w.speed = 20;  // below the low value
  w.maxSpeed = 8000.001;
  // Speed 20 is raised to 100 and counts as the one change; the maximum differs by 0.001, too
  // little to count.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, table), 1);
  EXPECT_EQ(var("[SPINDLE_SPD]")->realValue, 100.0);
  EXPECT_EQ(var("TRANS_WARNING")->intValue, 2);
  EXPECT_EQ(var("[SPINDLE_SPD_MAX]")->realValue, 8000.0);  // within the change threshold

  // Nothing changes: the block stays written unless spindle output is not modal.
  w.speed = 100;
  var("[SPINDLE_BLK]")->modalState = PV_WRITTEN;
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, table), 0);
  EXPECT_EQ(var("[SPINDLE_BLK]")->modalState, PV_WRITTEN);
  post->GENERAL.ModalSpindle = 0;
  // The result counts changed values only, so with modal output switched off it is 0 although the
  // block becomes pending again.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, table), 0);
  EXPECT_EQ(var("[SPINDLE_BLK]")->modalState, PV_PENDING);

  post->SPINDLE.ConstantSurfaceSpeed = "G96";
  w.direction = 6;
  w.speedTypeCode = 11;
  // The two changes are the direction, from M03 to M04, and the type text, from empty to G96.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, table), 2);
  EXPECT_EQ(text("[SPINDLE_ARC]"), "M04");
  EXPECT_EQ(text("[SPINDLE_SPD_TYPE]"), "G96");

  // Without the type or direction variables the setter reports -8.
  PostVarTable *small = nullptr;
  ASSERT_EQ(TabCreate(&small), ST_OK);
  PostVar spd;
  spd.name = "[SPINDLE_SPD]";
  TabAdd(small, &spd);
  // The error is not a rollback: the speed has already been stored when the missing type variable
  // is noticed.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, small), -8);
  PostVar *smallSpd = nullptr;
  TabFind(small, "[SPINDLE_SPD]", &smallSpd);
  EXPECT_EQ(smallSpd->realValue, 100.0);  // the speed was set before
  PostVar type;
  type.name = "[SPINDLE_SPD_TYPE]";
  TabAdd(small, &type);
  // The type is present now but the direction is still missing, which gives the same code.
  EXPECT_EQ(PpgTabUtilSetSpindle(post, &w, small), -8);
  // The fixture frees only its own table.
  TabFree(&small);
}

TEST_F(CatalogueTest, ToolLoadSetter) {
  buildRun();
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  ElemArray *tools = nullptr;
  // The element size must match the int32_t numbers appended below, since elements are passed by
  // address.
  ASSERT_EQ(arrayCreateElem(int(sizeof(int32_t)), 25, 25, &tools), ST_OK);
  for (int32_t n : {3, 5, 7}) arrayAppendElem(&n, tools);

  ToolLoadWord w{};
  w.toolNumber = 5;
  w.length = 4.5;
  w.adjustRegister = 5;
  // The three changes are tool number, length and adjust register. The previous and next tool
  // numbers are set too but not counted. The list holds 3, 5, 7, so the tool after 5 is 7.
  EXPECT_EQ(PpgTabUtilSetToolLoad(0, tools, &w, table), 3);
  EXPECT_EQ(var("[TOOL_NUM]")->intValue, 5);
  EXPECT_EQ(var("[TOOL_NUM]")->modalState, PV_PENDING);
  EXPECT_EQ(var("[PREV_TOOL_NUM]")->intValue, -1);
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 7);
  EXPECT_EQ(var("[TOOL_LENGTH]")->realValue, 4.5);
  EXPECT_EQ(var("FLG_TLCHANGETIMES")->intValue, 1);

  // The same load again changes nothing but the previous tool.
  var("[TOOL_NUM]")->modalState = PV_WRITTEN;
  // The current number moves to the previous one even when the same tool is loaded again, so the
  // previous number changes from -1 to 5 while the result stays 0.
  EXPECT_EQ(PpgTabUtilSetToolLoad(0, tools, &w, table), 0);
  EXPECT_EQ(var("[PREV_TOOL_NUM]")->intValue, 5);
  EXPECT_EQ(var("FLG_TLCHANGETIMES")->intValue, 1);
  EXPECT_EQ(var("[TOOL_NUM]")->modalState, PV_WRITTEN);

  w.toolNumber = 7;
  // A first argument of 1 asks for two-digit texts, so 7 becomes "07"; the stored number is the
  // same either way.
  EXPECT_EQ(PpgTabUtilSetToolLoad(1, tools, &w, table), 1);
  EXPECT_EQ(text("[TOOL_NUM]"), "07");
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 3);  // wraps to the first
  EXPECT_EQ(text("[NEXT_TOOL_NUM]"), "03");
  w.toolNumber = 9;
  PpgTabUtilSetToolLoad(0, tools, &w, table);
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 3);  // not in the list: the first as well
  // Without a tool list there is no next tool, and its number becomes 0.
  EXPECT_EQ(PpgTabUtilSetToolLoad(0, nullptr, &w, table), 0);
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 0);
  arrayFree(tools);
}

TEST_F(CatalogueTest, ToolDataSetter) {
  buildRun();
  ToolDataWord w{};
  w.numFlutes = 4;
  w.adjustRegister = 2;
  w.cutcomRegister = 12;
  w.zOffset = 0.5;
  // All four values differ from the zeros of the build. The compensation register also changes
  // kind, from the real the run build made to an integer.
  EXPECT_EQ(PpgTabUtilSetToolData(0, &w, table), 4);
  EXPECT_EQ(var("[TOOL_CUTCOM_REG]")->kind, PV_INTEGER);
  EXPECT_EQ(text("[TOOL_CUTCOM_REG]"), "12");
  EXPECT_EQ(var("[TOOL_ZOFFSET]")->realValue, 0.5);
  EXPECT_EQ(text("[PREV_TOOL_CUTCOM_REG]"), "0");
  w.numFlutes = 2;
  // Only the flutes differ, so the result is 1, yet all four current values move to the previous
  // ones before the new ones are stored.
  EXPECT_EQ(PpgTabUtilSetToolData(1, &w, table), 1);
  EXPECT_EQ(var("[PREV_TOOL_NUM_FLUTES]")->intValue, 4);
  EXPECT_EQ(text("[PREV_TOOL_ADJST_REG]"), "02");
  EXPECT_EQ(text("[PREV_TOOL_CUTCOM_REG]"), "12");
  EXPECT_EQ(text("[PREV_TOOL_ZOFFSET]"), "0.5");
  EXPECT_EQ(text("[TOOL_NUM_FLUTES]"), "2");  // flutes never get two digits
  EXPECT_EQ(text("[TOOL_ADJST_REG]"), "02");
}

TEST_F(CatalogueTest, CoolantUnitsCutterAndNames) {
  buildRun();
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  CoolantWord c{};
  // A mode of 0 means that the word named no coolant, so nothing is to be set.
  EXPECT_EQ(PpgTabUtilSetCoolant(post, &c, table), 0);  // no kind named
  c.mode = 2;
  c.timing = 7;
  EXPECT_EQ(PpgTabUtilSetCoolant(post, &c, table), 1);
  EXPECT_EQ(text("[CLNT_CODE]"), "M08");
  EXPECT_EQ(var("COOLANT_MODE")->intValue, 2);
  EXPECT_EQ(PpgTabUtilSetCoolant(post, &c, table), 0);
  c.mode = 6;
  EXPECT_EQ(PpgTabUtilSetCoolant(post, &c, table), 1);
  EXPECT_EQ(text("[CLNT_CODE]"), "M09");
  // COOLANT_MODE is not a copy of the word's mode: it is 2 for mode 2, 3 for mode 6, and still 3
  // after mode 1 below.
  EXPECT_EQ(var("COOLANT_MODE")->intValue, 3);
  c.mode = 1;
  c.timing = 8;
  EXPECT_EQ(PpgTabUtilSetCoolant(post, &c, table), 1);
  EXPECT_EQ(var("COOLANT_MODE")->intValue, 3);

  struct UnitCase {
    int outputUnits, units;
    double scale;
  } units[] = {{1, 1, 25.4}, {0, 4, 0.03937007874015748}, {0, 1, 1.0}, {1, 4, 1.0}};
  // An inch is 25.4 mm, so the scale is 25.4 one way and 1 / 25.4 the other, and 1 where input and
  // output units agree. The last two cases both give 1.0, yet the setter returns 1 each time: here
  // it means done, not changed.
  for (const UnitCase &u : units) {
    post->GENERAL.Units = u.outputUnits;
    UnitsWord word{u.units, 7};
    EXPECT_EQ(PpgTabUtilSetUnits(post, &word, table), 1);
    EXPECT_EQ(var("SCALE_FOR_UNITS")->realValue, u.scale);
  }

  // The first value is a radius, so the diameter is twice that, 10. The seventh value becomes the
  // tool length.
  CutterWord cutter{{5.0, 0, 0, 0, 0, 0, 60.0}};
  EXPECT_EQ(PpgTabUtilSetCutter(&cutter, table), 1);
  EXPECT_EQ(text("[TOOL_RAD]"), "5");
  EXPECT_EQ(text("[TOOL_DIA]"), "10");
  EXPECT_EQ(text("[TOOL_LENGTH]"), "60");

  // The short name is what follows the last separator, with backslashes and forward slashes both
  // recognised; the long name keeps the full path.
  PpgTabUtilSetPostName("C:\\posts\\fanuc.spm", table);
  EXPECT_EQ(text("[POST_NAME]"), "fanuc.spm");
  EXPECT_EQ(text("[POST_NAME_LONG]"), "C:\\posts\\fanuc.spm");
  PpgTabUtilSetInputName("/home/u/job.cls", table);
  EXPECT_EQ(text("[INPUTFILE_NAME]"), "job.cls");
  EXPECT_EQ(PpgTabUtilSetPartFile("D:\\parts\\shaft.sdp", table), 1);
  EXPECT_EQ(text("[ZQPFILE_NAME]"), "shaft.sdp");
  EXPECT_EQ(text("[ZQPFILE_NAME_LONG]"), "D:\\parts\\shaft.sdp");
  EXPECT_EQ(PpgTabUtilSetPartName("SHAFT", table), 1);
  EXPECT_EQ(text("[PARTNAME]"), "SHAFT");
  EXPECT_EQ(PpgTabUtilSetPartNo("4711", table), 1);
  // The build makes this variable a long; setting the part number turns it into a text.
  EXPECT_EQ(var("[PARTNUM]")->kind, PV_TEXT);
  EXPECT_EQ(PpgTabUtilSetFirstTool(3, table), 1);
  EXPECT_EQ(var("[FIRST_TOOL_NUM]")->intValue, 3);
  EXPECT_EQ(PpgTabUtilSetMopName("Rough OD", table), 1);
  EXPECT_EQ(text("[MOP_NAME]"), "Rough OD");
}

TEST_F(CatalogueTest, CommentSetter) {
  buildRun();
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"$ G04 P1", "G04 P1"}, {"  $  M00", "M00"}, {"hello", "(hello)"}, {"  hi ", "(  hi )"},
      {"", ""},           {"   ", ""},          {"$   ", ""},          {"$", ""},
  };
  // A leading $, blanks before it allowed, marks a line to pass on as it is: the sign and the
  // blanks after it go, and no parentheses are added. Other text is wrapped with its blanks kept,
  // and a text with nothing but blanks gives "" rather than "()".
  for (const Case &c : cases) {
    EXPECT_EQ(PpgTabUtilSetComment(post, c.in, table), 1);
    EXPECT_EQ(text("[COMMENT]"), c.out) << c.in;
  }
  std::string longComment(3000, 'c');
  PpgTabUtilSetComment(post, longComment, table);
  // The 3000 characters plus two parentheses make 3002, so nothing is cut off.
  EXPECT_EQ(text("[COMMENT]").size(), 3002u);

  PostVarTable *empty = nullptr;
  ASSERT_EQ(TabCreate(&empty), ST_OK);
  // A missing variable gives 0 here, where a stored text gives 1.
  EXPECT_EQ(PpgTabUtilSetComment(post, "x", empty), 0);
  EXPECT_EQ(PpgTabUtilSetMopName("x", empty), 0);
  TabFree(&empty);
}

}  // namespace
