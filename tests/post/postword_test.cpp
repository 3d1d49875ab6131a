/*
 * Sends single post words to postPostWord and checks the variables they set. word() packs the two
 * texts into a record and returns the result, which for a tool or spindle word counts the changed
 * values; var() then looks at the table. The fixture sets metric output and a tool list of 3, 5
 * and 7.
 */
#include "post/postword.h"

#include "core/array.h"
#include "core/status.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postcls.h"
#include "post/ppg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class PostWordTest : public ::testing::Test {
protected:
  PostDefinition *post = nullptr;
  PostVarTable *table = nullptr;
  ElemArray *tools = nullptr;

  void SetUp() override {
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    post->GENERAL.Units = 1;
    ASSERT_EQ(PpgTabUtilBuildTable(post, &table, &g_postVarSlots), 1);
    ASSERT_EQ(PpgTabUtilBuildInternal(post, &table, &g_postVarSlots), 1);
    PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
    ASSERT_EQ(arrayCreateElem(int(sizeof(int32_t)), 25, 25, &tools), ST_OK);
    for (int32_t t : {3, 5, 7}) arrayAppendElem(&t, tools);
  }
  void TearDown() override {
    arrayFree(tools);
    TabFree(&table);
    ppgFreePost(&post);
  }
  int word(const char *major, const char *minor) {
    PostClsPostWord w{};
    std::snprintf(w.major, sizeof w.major, "%s", major);
    std::snprintf(w.minor, sizeof w.minor, "%s", minor);
    return postPostWord(tools, &w, post, table);
  }
  PostVar *var(const char *name) {
    PostVar *v = nullptr;
    EXPECT_EQ(TabFind(table, name, &v), 1) << name;
    return v;
  }
};

TEST_F(PostWordTest, EachMajorWordReachesItsSetter) {
  EXPECT_EQ(word("LOADTL", "7,LENGTH,50,ADJUST,7"), 3);  // tool, register and length changed
  EXPECT_EQ(var("[TOOL_NUM]")->intValue, 7);
  EXPECT_EQ(var("[TOOL_NUM]")->modalState, PV_PENDING);
  // 7 is the last tool of the list, so the next one is the first again.
  EXPECT_EQ(var("[NEXT_TOOL_NUM]")->intValue, 3);
  EXPECT_EQ(word("LOADTL", "7,LENGTH,50,ADJUST,7"), 0);  // the same tool again changes nothing

  EXPECT_EQ(word("SPINDL", "RPM,1200,CCLW"), 4);  // speed, maximum, speed type and direction
  EXPECT_EQ(var("[SPINDLE_SPD]")->text, "1200.");
  EXPECT_EQ(var("[SPINDLE_ARC]")->text, "M04");

  EXPECT_EQ(word("COOLNT", "FLOOD"), 1);
  EXPECT_EQ(var("[CLNT_CODE]")->text, "M08");
  EXPECT_EQ(var("COOLANT_MODE")->intValue, 3);

  EXPECT_EQ(word("CUTTER", "10,0,0,0,0,0,75"), 1);
  // CUTTER gives the diameter 10; the variable holds half of it.
  EXPECT_EQ(var("[TOOL_RAD]")->text, "5");
  EXPECT_EQ(var("[TOOL_LENGTH]")->text, "75");

  EXPECT_EQ(word("MODE", "UNIT,1"), 1);  // inch input to metric output
  // The factor follows from both sides: UNIT,1 says inch, and Units = 1 in the definition says
  // metric.
  EXPECT_EQ(var("SCALE_FOR_UNITS")->realValue, 25.4);

  EXPECT_EQ(word("PPRINT", "Rough the face"), 1);
  EXPECT_EQ(var("[COMMENT]")->text, "(Rough the face)");

  EXPECT_EQ(word("FINI", "x"), 1);
  EXPECT_EQ(word("MACHINE", "1"), 1);
}

// The numbers start at 0.5 and the texts at "kept", so a reset can be told from a value that was
// not touched. MOPNM resets the numbers alone: [PREV_K] becomes 1 while its text stays.
TEST_F(PostWordTest, OperationAndToolDataStartFromAnUprightToolAxis) {
  for (const char *name : {"[ABS_ANGLE]", "[PREV_I]", "[PREV_J]", "[PREV_K]"}) {
    TabSetReal(var(name), 0.5);
    var(name)->text = "kept";
  }
  EXPECT_EQ(word("MOPNM", "Contour"), 1);
  EXPECT_EQ(var("[MOP_NAME]")->text, "Contour");
  EXPECT_EQ(var("[COMMENT]")->text, "(Contour)");
  EXPECT_EQ(var("[ABS_ANGLE]")->realValue, 0.0);
  EXPECT_EQ(var("[PREV_K]")->realValue, 1.0);
  EXPECT_EQ(var("[PREV_K]")->text, "kept");

  // Moved off zero again, because MOPNM has already cleared it and TLDATA has to do so by itself.
  TabSetReal(var("[PREV_I]"), 0.5);
  EXPECT_EQ(word("TLDATA", "0,4,12,13,1.5"), 4);
  EXPECT_EQ(var("[PREV_I]")->realValue, 0.0);
  EXPECT_EQ(var("[TOOL_NUM_FLUTES]")->intValue, 4);
  EXPECT_EQ(var("[TOOL_ZOFFSET]")->realValue, 1.5);
}

}  // namespace
