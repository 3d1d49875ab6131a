#pragma once
// The catalogue of post variables: every bracketed variable a block format may name and the
// internal state variables of the post-processor, each with a fixed slot number, its initial
// value from the post definition, the update phases that reset groups of them during a run, and
// the setters that turn post words of the CL file into variable values.

#include <cstdint>
#include <string_view>

struct ElemArray;
struct PostDefinition;
struct PostVar;
struct PostVarTable;
struct SpindleWord;
struct CoolantWord;
struct ToolLoadWord;
struct ToolDataWord;
struct CutterWord;
struct UnitsWord;

// Slot numbers of the catalogue variables ([CYCL_1/TPI] is PVS_CYCL_1_TPI, [CYCL_Z-DEPTH]
// PVS_CYCL_Z_MINUS_DEPTH, [CYCL_CLEAR+DEPTH] PVS_CYCL_CLEAR_PLUS_DEPTH).
enum PostVarSlot : int {
  PVS_EOB = 0,
  PVS_SEQ_PRECHAR = 1,
  PVS_START_CHAR = 2,
  PVS_STOP_CHAR = 3,
  PVS_OUTPUT_UNITS_CODE = 4,
  PVS_OUTPUT_MODE_CODE = 5,
  PVS_START_POSITION_X = 6,
  PVS_START_POSITION_Y = 7,
  PVS_START_POSITION_Z = 8,
  PVS_PROGRAM_NAME = 9,
  PVS_DATE = 10,
  PVS_TIME = 11,
  PVS_SEQNUM = 12,
  PVS_DELIMITER = 13,
  PVS_TRANS_ERROR = 14,
  PVS_TRANS_WARNING = 15,
  PVS_COMMENT = 16,
  PVS_FEEDRATE_BLK = 17,
  PVS_FEEDRATE = 18,
  PVS_FEEDRATE_CODE = 19,
  PVS_CLNT_CODE = 20,
  PVS_COOLANT_MODE = 21,
  PVS_SPINDLE_BLK = 22,
  PVS_SPINDLE_SPD = 23,
  PVS_SPINDLE_ARC = 24,
  PVS_SPINDLE_CODE = 25,
  PVS_LINEAR = 26,
  PVS_RAPID = 27,
  PVS_G_CODE = 28,
  PVS_BEF_GCODE = 29,
  PVS_BEF_URMODE = 30,
  PVS_CYCL_CODE = 31,
  PVS_CYCL_CLEAR_PLUS_DEPTH = 32,
  PVS_CYCL_IPM = 33,
  PVS_CYCL_IPR = 34,
  PVS_CYCL_TPI = 35,
  PVS_CYCL_1_TPI = 36,
  PVS_CYCL_SCALED_DWELL = 37,
  PVS_CYCL_DWELL = 38,
  PVS_CYCL_ORIENT = 39,
  PVS_CYCL_INCR = 40,
  PVS_CYCL_TYPE = 41,
  PVS_CYCL_CLEAR = 42,
  PVS_CYCL_DEPTH = 43,
  PVS_CYCL_Z_PLUS_CLEAR = 44,
  PVS_CYCL_CSINK_DEPTH = 45,
  PVS_CYCL_CSINK_DEPTH_PLUS_CLEAR = 46,
  PVS_CYCL_Z_MINUS_DEPTH = 47,
  PVS_CYCL_Z_PLUS_DEPTH = 48,
  PVS_CYCL_NEG_CLEAR_PLUS_DEPTH = 49,
  PVS_CYCL_Z_PLUS_DEPTH_PLUS_CLEAR = 50,
  PVS_CYCL_TLANGL = 51,
  PVS_CYCL_DIA = 52,
  PVS_CYCL_CLEAR_PLUS_INCR = 53,
  PVS_CYCL_NUM_STEPS = 54,
  PVS_FIRST_TOOL_NUM = 55,
  PVS_PREV_TOOL_NUM = 56,
  PVS_PREV_TOOL_NUM_FLUTES = 57,
  PVS_PREV_TOOL_ADJST_REG = 58,
  PVS_PREV_TOOL_CUTCOM_REG = 59,
  PVS_PREV_TOOL_ZOFFSET = 60,
  PVS_TOOL_NUM = 61,
  PVS_TOOL_DIA = 62,
  PVS_TOOL_RAD = 63,
  PVS_TOOL_LENGTH = 64,
  PVS_TOOL_NUM_FLUTES = 65,
  PVS_TOOL_ADJST_REG = 66,
  PVS_TOOL_CUTCOM_REG = 67,
  PVS_TOOL_ZOFFSET = 68,
  PVS_NEXT_TOOL_NUM = 69,
  PVS_FLG_TLCHANGETIMES = 70,
  PVS_CIR_PLANE = 71,
  PVS_CCW_ARC = 72,
  PVS_CW_ARC = 73,
  PVS_NEXT_I = 74,
  PVS_NEXT_J = 75,
  PVS_NEXT_K = 76,
  PVS_NEXT_R = 77,
  PVS_BEF_PMODE = 78,
  PVS_COMP_LEFT = 79,
  PVS_COMP_OFF = 80,
  PVS_COMP_RIGHT = 81,
  PVS_START_X = 82,
  PVS_START_Y = 83,
  PVS_START_Z = 84,
  PVS_CURR_X = 85,
  PVS_CURR_Y = 86,
  PVS_CURR_Z = 87,
  PVS_NEXT_X = 88,
  PVS_NEXT_Y = 89,
  PVS_NEXT_Z = 90,
  PVS_NEXT_NONMDL_X = 91,
  PVS_NEXT_NONMDL_Y = 92,
  PVS_NEXT_NONMDL_Z = 93,
  PVS_NEXT_ABS_X = 94,
  PVS_NEXT_ABS_Y = 95,
  PVS_NEXT_ABS_Z = 96,
  PVS_SCALE_FOR_UNITS = 97,
  PVS_PRE_LINE = 98,
  PVS_POST_NAME = 99,
  PVS_POST_NAME_LONG = 100,
  PVS_INPUTFILE_NAME = 101,
  PVS_INPUTFILE_NAME_LONG = 102,
  PVS_ZQPFILE_NAME = 103,
  PVS_ZQPFILE_NAME_LONG = 104,
  PVS_MOP_NAME = 105,
  PVS_ROTATION_AXIS = 106,
  PVS_ROTATION_MODE = 107,
  PVS_ANGLE = 108,
  PVS_ROTATION_DIR = 109,
  PVS_ROTATION_FEEDVALUE = 110,
  PVS_ABS_ANGLE = 111,
  PVS_PREV_I = 112,
  PVS_PREV_J = 113,
  PVS_PREV_K = 114,
  PVS_CENTER_X = 115,
  PVS_CENTER_Y = 116,
  PVS_CENTER_Z = 117,
  PVS_PARTNUM = 118,
  PVS_PARTNAME = 119,
  PVS_ZFEEDRATE = 120,
  PVS_NEXT_NONMDL_L = 121,
  PVS_NEXT_NONMDL_E = 122,
  PVS_HELIX_RADIUS = 123,
  PVS_HELIX_LEAD = 124,
  PVS_HELIX_NUM_REV = 125,
  PVS_HELIX_TOTAL_DEPTH = 126,
  PVS_HELIX_ANGLE = 127,
  PVS_SPIRAL_START_RADIUS = 128,
  PVS_SPIRAL_END_RADIUS = 129,
  PVS_SPIRAL_LEAD = 130,
  PVS_SPIRAL_NUM_REV = 131,
  PVS_SPIRAL_TOTAL_LENGTH = 132,
  PVS_SPIRAL_ANGLE = 133,
  PVS_HELIX_CCW_ARC = 134,
  PVS_HELIX_CW_ARC = 135,
  PVS_SPIRAL_CCW_ARC = 136,
  PVS_SPIRAL_CW_ARC = 137,
  PVS_STOCK_MIN_X = 138,
  PVS_STOCK_MIN_Y = 139,
  PVS_STOCK_MIN_Z = 140,
  PVS_STOCK_MAX_X = 141,
  PVS_STOCK_MAX_Y = 142,
  PVS_STOCK_MAX_Z = 143,
  PVS_STOCK_LENGTH_X = 144,
  PVS_STOCK_LENGTH_Y = 145,
  PVS_STOCK_LENGTH_Z = 146,
  PVS_PLUNGE_FEED = 147,
  PVS_APPROACH_FEED = 148,
  PVS_ENGAGE_FEED = 149,
  PVS_CUT_FEED = 150,
  PVS_RETRACT_FEED = 151,
  PVS_DEPART_FEED = 152,
  PVS_RAPID_FEED = 153,
  PVS_TOOL_CHG_PT_X = 154,
  PVS_TOOL_CHG_PT_Y = 155,
  PVS_TOOL_CHG_PT_Z = 156,
  PVS_THREAD_DEPTH = 157,
  PVS_THREAD_FIRST_DEPTH = 158,
  PVS_THREAD_MIN_DEPTH = 159,
  PVS_THREAD_MAJOR_DIA = 160,
  PVS_THREAD_MINOR_DIA = 161,
  PVS_THREAD_ANGLE = 162,
  PVS_THREAD_PITCH = 163,
  PVS_THREAD_TAPER = 164,
  PVS_THREAD_LENGTH = 165,
  PVS_THREAD_DIR = 166,
  PVS_THREAD_FINISH_STOCK = 167,
  PVS_THREAD_FINISH_NUMCUTS = 168,
  PVS_THREAD_INFEED_TYPE = 169,
  PVS_FEEDRATE_UNITS_CODE = 170,
  PVS_SPINDLE_SPD_TYPE = 171,
  PVS_SPINDLE_SPD_MAX = 172,
};

inline constexpr int PV_SLOT_COUNT = 173;

// Direct pointers to the table entries by slot; null for a variable the table lacks.
struct PostVarSlots {
  PostVar *var[PV_SLOT_COUNT];
};

// The slots of the post-processor's run.
extern PostVarSlots g_postVarSlots;

// Update phases.
enum PostUpdatePhase : int {
  PUP_RUN_START = 0,    // after the build
  PUP_CL_FILE = 1,      // before each CL file
  PUP_TOOL_LOAD = 2,    // at each LOADTL; changes nothing
  PUP_AFTER_CYCLE = 3,
  PUP_RUN_END = 4,      // before the end macro
  PUP_PREVIEW = 5,      // the editor's sample output
};

// The 144 variables that block formats may use, in the catalogue's order, created in the table
// (created when *table is null) and stored in their slots. 1, or -1 when the table cannot be
// created or a variable cannot be added.
int PpgTabUtilBuildTable(const PostDefinition *post, PostVarTable **table, PostVarSlots *slots);
// The variables of the post-processor's own (arc codes, internal state); called right after
// PpgTabUtilBuildTable with the same table and slots. 1, or -1 as above.
int PpgTabUtilBuildInternal(const PostDefinition *post, PostVarTable **table, PostVarSlots *slots);
// Resets and recomputes the variables of a phase; a variable the table lacks is skipped. 1.
int PpgTabUtilUpdateTable(const PostDefinition *post, int phase, PostVarTable **table);

// [POST_NAME_LONG] / [INPUTFILE_NAME_LONG] get the path, [POST_NAME] / [INPUTFILE_NAME] its
// file name with extension.
void PpgTabUtilSetPostName(std::string_view path, PostVarTable *table);
void PpgTabUtilSetInputName(std::string_view path, PostVarTable *table);
int PpgTabUtilSetPartNo(std::string_view text, PostVarTable *table);    // [PARTNUM]; 1
int PpgTabUtilSetPartName(std::string_view text, PostVarTable *table);  // [PARTNAME]; 1
// [ZQPFILE_NAME_LONG] the text, [ZQPFILE_NAME] its file name with extension; 1.
int PpgTabUtilSetPartFile(std::string_view text, PostVarTable *table);
int PpgTabUtilSetFirstTool(int32_t toolNumber, PostVarTable *table);     // [FIRST_TOOL_NUM]; 1
int PpgTabUtilSetMopName(std::string_view text, PostVarTable *table);    // 1, 0 without [MOP_NAME]
// [COMMENT] from a PPRINT or MOPNM text: in the comment characters, or after a leading '$'
// without them. 1, 0 without [COMMENT].
int PpgTabUtilSetComment(const PostDefinition *post, std::string_view text, PostVarTable *table);
int PpgTabUtilSetUnits(const PostDefinition *post, const UnitsWord *word, PostVarTable *table);  // 1
int PpgTabUtilSetCutter(const CutterWord *word, PostVarTable *table);                              // 1
// 1 when [CLNT_CODE] changed, else 0.
int PpgTabUtilSetCoolant(const PostDefinition *post, const CoolantWord *word, PostVarTable *table);
// The number of changed values, -8 without [SPINDLE_SPD_TYPE] or [SPINDLE_ARC].
int PpgTabUtilSetSpindle(const PostDefinition *post, const SpindleWord *word, PostVarTable *table);
// use2Digit: TOOLCHANGE_Use2DigitFormat. toolNumbers: the int32 tool numbers of the CL file's
// LOADTL statements in order. The number of changed values.
int PpgTabUtilSetToolLoad(int use2Digit, const ElemArray *toolNumbers, const ToolLoadWord *word,
                          PostVarTable *table);
int PpgTabUtilSetToolData(int use2Digit, const ToolDataWord *word, PostVarTable *table);

// The editor's explanation of the variable at a position (from 0) of the first group; null
// outside 0 .. 143.
const char *PpgTabUtilGetExplanation(int position);
// The name of the variable in a slot; null outside 0 .. 172.
const char *PpgTabUtilSlotName(int slot);
