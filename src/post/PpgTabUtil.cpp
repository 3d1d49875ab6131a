/*
 * Builds and maintains the table of post variables that carries the state of a post-processor run.
 * A catalogue indexed by slot gives each variable its name and start value; two group lists say
 * which slots are built, and in what order. The update function then resets variables for a given
 * phase of the run, and the setters copy parsed post words into them, several counting what really
 * changed. Apart from the slot pointers filled while building, everything finds variables by name,
 * so the names in the catalogue and in the functions must match exactly.
 */
#include "post/PpgTabUtil.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/status.h"
#include "post/PostCommand.h"
#include "post/Tab.h"
#include "post/ppg.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

// Pointers to table entries, indexed by slot. The build functions fill whatever PostVarSlots they
// are given and do not touch this object by themselves.
PostVarSlots g_postVarSlots;

namespace {

// How a variable gets its start value. R0 is a plain real zero and F0 a zero formatted with one
// decimal; I0 and L0 are int and long zeros; TEXT takes the entry's literal and KEY a text of the
// post definition. DELIMITER and REAL_ONE are special cases, worked out in setInitial.
enum InitKind { INIT_R0, INIT_F0, INIT_I0, INIT_L0, INIT_TEXT, INIT_KEY, INIT_DELIMITER, INIT_REAL_ONE };

using KeyText = const std::string &(*)(const PostDefinition *post);

// These readers let a constant catalogue name members of different sections of the definition.
// They return references into the definition and are called while the table is built, so a later
// change of the definition does not reach the variable through them.
const std::string &keyEndBlockCharacter(const PostDefinition *p) { return p->GENERAL.EndBlockCharacter; }
const std::string &keyPrefixLetter(const PostDefinition *p) { return p->GENERAL.PrefixLetter; }
const std::string &keyStartReadingChar(const PostDefinition *p) { return p->GENERAL.StartReadingChar; }
const std::string &keyStopReadingChar(const PostDefinition *p) { return p->GENERAL.StopReadingChar; }
const std::string &keyLinearMotionCode(const PostDefinition *p) { return p->MOTION.LinearMotionCode; }
const std::string &keyRapidMotionCode(const PostDefinition *p) { return p->MOTION.RapidMotionCode; }
const std::string &keyCClockwiseArcCode(const PostDefinition *p) { return p->CIRCLE.CClockwiseArcCode; }
const std::string &keyClockwiseArcCode(const PostDefinition *p) { return p->CIRCLE.ClockwiseArcCode; }
const std::string &keyCClockwiseArcCodeHelix(const PostDefinition *p) { return p->HELIXSPIRAL.CClockwiseArcCodeHelix; }
const std::string &keyClockwiseArcCodeHelix(const PostDefinition *p) { return p->HELIXSPIRAL.ClockwiseArcCodeHelix; }
const std::string &keyCClockwiseArcCodeSpiral(const PostDefinition *p) { return p->HELIXSPIRAL.CClockwiseArcCodeSpiral; }
const std::string &keyClockwiseArcCodeSpiral(const PostDefinition *p) { return p->HELIXSPIRAL.ClockwiseArcCodeSpiral; }

// One row of the catalogue. The literal is read for INIT_TEXT alone and the key function called
// for INIT_KEY alone, so other rows may leave both null. A new row must stand at the index of its
// PVS_ slot, or the name and start value of one variable would be found under the slot of another.
struct CatalogueEntry {
  // The key for lookups by name; square brackets, where present, are part of it.
  const char *name;
  InitKind init;
  const char *literal;       // INIT_TEXT
  KeyText key;               // INIT_KEY
  const char *explanation;   // shown by the editor; null for variables it does not list
};

// By slot.
const CatalogueEntry kCatalogue[PV_SLOT_COUNT] = {
    {"[EOB]", INIT_KEY, nullptr, keyEndBlockCharacter, "The end of block character."},
    {"[SEQ_PRECHAR]", INIT_KEY, nullptr, keyPrefixLetter, "The prefix letter of sequence numbers."},
    {"[START_CHAR]", INIT_KEY, nullptr, keyStartReadingChar, "The character of program start."},
    {"[STOP_CHAR]", INIT_KEY, nullptr, keyStopReadingChar, "The character of block end."},
    {"[OUTPUT_UNITS_CODE]", INIT_TEXT, "", nullptr, "Output unit code."},
    {"[OUTPUT_MODE_CODE]", INIT_TEXT, "", nullptr, "Output mode code."},
    {"[START_POSITION_X]", INIT_R0, nullptr, nullptr, "Start Position X"},
    {"[START_POSITION_Y]", INIT_R0, nullptr, nullptr, "Start Position Y"},
    {"[START_POSITION_Z]", INIT_R0, nullptr, nullptr, "Start Position Z"},
    {"[PROGRAM_NAME]", INIT_TEXT, "", nullptr, nullptr},
    {"[DATE]", INIT_TEXT, "", nullptr, nullptr},
    {"[TIME]", INIT_TEXT, "", nullptr, nullptr},
    {"[SEQNUM]", INIT_L0, nullptr, nullptr, "Sequence number"},
    {"[DELIMITER]", INIT_DELIMITER, nullptr, nullptr, "The delimiter between values."},
    {"TRANS_ERROR", INIT_I0, nullptr, nullptr, nullptr},
    {"TRANS_WARNING", INIT_I0, nullptr, nullptr, nullptr},
    {"[COMMENT]", INIT_TEXT, "", nullptr, "Comment."},
    {"[FEEDRATE_BLK]", INIT_TEXT, "", nullptr, "Feedrate (Block format)"},
    {"[FEEDRATE]", INIT_F0, nullptr, nullptr, "Feedrate (only value)"},
    {"[FEEDRATE_CODE]", INIT_TEXT, "", nullptr, "Feedrate Code"},
    {"[CLNT_CODE]", INIT_TEXT, "", nullptr, nullptr},
    {"COOLANT_MODE", INIT_I0, nullptr, nullptr, nullptr},
    {"[SPINDLE_BLK]", INIT_TEXT, "", nullptr, "Spindle (Block forrmat)"},
    {"[SPINDLE_SPD]", INIT_F0, nullptr, nullptr, "Spindle speed"},
    {"[SPINDLE_ARC]", INIT_TEXT, "M3", nullptr, "Spindle direction"},
    {"[SPINDLE_CODE]", INIT_TEXT, "", nullptr, "Spindle Code"},
    {"[LINEAR]", INIT_KEY, nullptr, keyLinearMotionCode, "Linear motion code"},
    {"[RAPID]", INIT_KEY, nullptr, keyRapidMotionCode, "Rapid motion code"},
    {"[G_CODE]", INIT_TEXT, "", nullptr, "G Code (Rapid,Linear,Circle,Cycle code)"},
    {"BEF_GCODE", INIT_TEXT, "", nullptr, nullptr},
    {"BEF_URMODE", INIT_TEXT, "", nullptr, nullptr},
    {"[CYCL_CODE]", INIT_TEXT, "", nullptr, nullptr},
    {"[CYCL_CLEAR+DEPTH]", INIT_F0, nullptr, nullptr, "Clearance + Depth for cycles"},
    {"[CYCL_IPM]", INIT_F0, nullptr, nullptr, "IPM for cycles."},
    {"[CYCL_IPR]", INIT_F0, nullptr, nullptr, "IPR for cycle tap."},
    {"[CYCL_TPI]", INIT_F0, nullptr, nullptr, "TPI for cycle tap."},
    {"[CYCL_1/TPI]", INIT_F0, nullptr, nullptr, "1/TPI for cycle tap."},
    {"[CYCL_SCALED_DWELL]", INIT_F0, nullptr, nullptr, "Scaled dwell for cycles.(dwell * scalefactor)"},
    {"[CYCL_DWELL]", INIT_F0, nullptr, nullptr, "Dwell value for cycles"},
    {"[CYCL_ORIENT]", INIT_R0, nullptr, nullptr, "Orient for cyles"},
    {"[CYCL_INCR]", INIT_F0, nullptr, nullptr, "Incremental for Deep or BreakChip."},
    {"CYCL_TYPE", INIT_I0, nullptr, nullptr, nullptr},
    {"[CYCL_CLEAR]", INIT_R0, nullptr, nullptr, "Clearance for cycles."},
    {"[CYCL_DEPTH]", INIT_R0, nullptr, nullptr, "Drill depth for cycles."},
    {"[CYCL_Z+CLEAR]", INIT_R0, nullptr, nullptr, "Z + Clearance for cycles"},
    {"[CYCL_CSINK_DEPTH]", INIT_R0, nullptr, nullptr, "Drill depth for CSink"},
    {"[CYCL_CSINK_DEPTH+CLEAR]", INIT_R0, nullptr, nullptr, "Depth+Clear for CSink"},
    {"[CYCL_Z-DEPTH]", INIT_R0, nullptr, nullptr, "Z + Clearance for cycles."},
    {"[CYCL_Z+DEPTH]", INIT_R0, nullptr, nullptr, "Z - Depth for cycles."},
    {"[CYCL_NEG_CLEAR+DEPTH]", INIT_R0, nullptr, nullptr, "-(Clearance + Depth) for cycles."},
    {"[CYCL_Z+DEPTH+CLEAR]", INIT_R0, nullptr, nullptr, "Z + Depth + Clearance for cycles."},
    {"CYCL_TLANGL", INIT_R0, nullptr, nullptr, nullptr},
    {"CYCL_DIA", INIT_R0, nullptr, nullptr, nullptr},
    {"[CYCL_CLEAR+INCR]", INIT_R0, nullptr, nullptr, "Clearance + Incremental for Deep or BreakChip."},
    {"[CYCL_NUM_STEPS]", INIT_R0, nullptr, nullptr, "Number of steps for Deep/Peck cycles"},
    {"[FIRST_TOOL_NUM]", INIT_I0, nullptr, nullptr, "First Tool Number"},
    {"[PREV_TOOL_NUM]", INIT_I0, nullptr, nullptr, "Previous Tool Number."},
    {"[PREV_TOOL_NUM_FLUTES]", INIT_I0, nullptr, nullptr, "Previous Tool Number of Flutes"},
    {"[PREV_TOOL_ADJST_REG]", INIT_I0, nullptr, nullptr, "Previous Tool Adjust Register"},
    {"[PREV_TOOL_CUTCOM_REG]", INIT_I0, nullptr, nullptr, "Previous Tool CutCom Register"},
    {"[PREV_TOOL_ZOFFSET]", INIT_F0, nullptr, nullptr, "Previous Tool Z Offset"},
    {"[TOOL_NUM]", INIT_I0, nullptr, nullptr, "Tool Number"},
    {"[TOOL_DIA]", INIT_F0, nullptr, nullptr, "Tool Diameter"},
    {"[TOOL_RAD]", INIT_F0, nullptr, nullptr, "Tool Radius"},
    {"[TOOL_LENGTH]", INIT_F0, nullptr, nullptr, "Tool Length"},
    {"[TOOL_NUM_FLUTES]", INIT_I0, nullptr, nullptr, "Tool Number of Flutes"},
    {"[TOOL_ADJST_REG]", INIT_I0, nullptr, nullptr, "Tool Adjust Register"},
    {"[TOOL_CUTCOM_REG]", INIT_F0, nullptr, nullptr, "Tool CutCom Register"},
    {"[TOOL_ZOFFSET]", INIT_F0, nullptr, nullptr, "Tool Z Offset"},
    {"[NEXT_TOOL_NUM]", INIT_I0, nullptr, nullptr, "Next Tool Number"},
    {"FLG_TLCHANGETIMES", INIT_I0, nullptr, nullptr, nullptr},
    {"[CIR_PLANE]", INIT_TEXT, "", nullptr, "Circle Plane Code"},
    {"[CCW_ARC]", INIT_KEY, nullptr, keyCClockwiseArcCode, nullptr},
    {"[CW_ARC]", INIT_KEY, nullptr, keyClockwiseArcCode, nullptr},
    {"[NEXT_I]", INIT_F0, nullptr, nullptr, "Next I Value (Modal)"},
    {"[NEXT_J]", INIT_F0, nullptr, nullptr, "Next J Value (Modal)"},
    {"[NEXT_K]", INIT_F0, nullptr, nullptr, "Next K Value (Modal)"},
    {"[NEXT_R]", INIT_F0, nullptr, nullptr, "Next R Value (Modal)"},
    {"BEF_PMODE", INIT_TEXT, "", nullptr, nullptr},
    {"[COMP_LEFT]", INIT_TEXT, "", nullptr, nullptr},
    {"[COMP_OFF]", INIT_TEXT, "", nullptr, nullptr},
    {"[COMP_RIGHT]", INIT_TEXT, "", nullptr, nullptr},
    {"[START_X]", INIT_F0, nullptr, nullptr, "Start X Position"},
    {"[START_Y]", INIT_F0, nullptr, nullptr, "Start Y Position"},
    {"[START_Z]", INIT_F0, nullptr, nullptr, "Start Z Position"},
    {"[CURR_X]", INIT_F0, nullptr, nullptr, "Current X Position"},
    {"[CURR_Y]", INIT_F0, nullptr, nullptr, "Current Y Position"},
    {"[CURR_Z]", INIT_F0, nullptr, nullptr, "Current Z Position"},
    {"[NEXT_X]", INIT_F0, nullptr, nullptr, "Next X Position (Modal)"},
    {"[NEXT_Y]", INIT_F0, nullptr, nullptr, "Next Y Position (Modal)"},
    {"[NEXT_Z]", INIT_F0, nullptr, nullptr, "Next Z Position (Modal)"},
    {"[NEXT_NONMDL_X]", INIT_F0, nullptr, nullptr, "Next X Position (Non Modal)"},
    {"[NEXT_NONMDL_Y]", INIT_F0, nullptr, nullptr, "Next Y Position (Non Modal)"},
    {"[NEXT_NONMDL_Z]", INIT_F0, nullptr, nullptr, "Next Z Position (Non Modal)"},
    {"NEXT_ABS_X", INIT_F0, nullptr, nullptr, nullptr},
    {"NEXT_ABS_Y", INIT_F0, nullptr, nullptr, nullptr},
    {"NEXT_ABS_Z", INIT_F0, nullptr, nullptr, nullptr},
    {"SCALE_FOR_UNITS", INIT_R0, nullptr, nullptr, nullptr},
    {"PRE_LINE", INIT_TEXT, "", nullptr, nullptr},
    {"[POST_NAME]", INIT_TEXT, "", nullptr, "Post File Name"},
    {"[POST_NAME_LONG]", INIT_TEXT, "", nullptr, "Post File Name (Including Path)"},
    {"[INPUTFILE_NAME]", INIT_TEXT, "", nullptr, "Input File Name"},
    {"[INPUTFILE_NAME_LONG]", INIT_TEXT, "", nullptr, "Input File Name  (Including Path)"},
    {"[ZQPFILE_NAME]", INIT_TEXT, "", nullptr, "Quorvane PartFile Name"},
    {"[ZQPFILE_NAME_LONG]", INIT_TEXT, "", nullptr, "Quorvane PartFile Name  (Including Path)"},
    {"[MOP_NAME]", INIT_TEXT, "", nullptr, "Mop Name"},
    {"[ROTATION_AXIS]", INIT_TEXT, "", nullptr, "Rotation Axis"},
    {"[ROTATION_MODE]", INIT_TEXT, "", nullptr, "Rotation Mode"},
    {"[ANGLE]", INIT_R0, nullptr, nullptr, "Angle"},
    {"[ROTATION_DIR]", INIT_TEXT, "", nullptr, "Rotation Direction"},
    {"[ROTATION_FEEDVALUE]", INIT_F0, nullptr, nullptr, "Rotation Feedrate"},
    {"[ABS_ANGLE]", INIT_R0, nullptr, nullptr, nullptr},
    {"[PREV_I]", INIT_R0, nullptr, nullptr, nullptr},
    {"[PREV_J]", INIT_R0, nullptr, nullptr, nullptr},
    {"[PREV_K]", INIT_REAL_ONE, nullptr, nullptr, nullptr},
    {"[CENTER_X]", INIT_F0, nullptr, nullptr, "Arc Center X Coordinate"},
    {"[CENTER_Y]", INIT_F0, nullptr, nullptr, "Arc Center Y Coordinate"},
    {"[CENTER_Z]", INIT_F0, nullptr, nullptr, "Arc Center Z Coordinate"},
    {"[PARTNUM]", INIT_L0, nullptr, nullptr, "Part Number"},
    {"[PARTNAME]", INIT_TEXT, "", nullptr, "Part Name"},
    {"[ZFEEDRATE]", INIT_F0, nullptr, nullptr, "Feedrate x Z Feedrate Scale Factor"},
    {"[NEXT_NONMDL_L]", INIT_R0, nullptr, nullptr, "Radius value for the Polar Coordinates"},
    {"[NEXT_NONMDL_E]", INIT_R0, nullptr, nullptr, "Angle value for the Polar Coordinates"},
    {"[HELIX_RADIUS]", INIT_R0, nullptr, nullptr, "Helix Radius"},
    {"[HELIX_LEAD]", INIT_R0, nullptr, nullptr, "Helix Lead (Total Depth/Number of revolutions)"},
    {"[HELIX_NUM_REV]", INIT_R0, nullptr, nullptr, "Helix Number of Revolutions"},
    {"[HELIX_TOTAL_DEPTH]", INIT_R0, nullptr, nullptr, "Helix Total Depth"},
    {"[HELIX_ANGLE]", INIT_R0, nullptr, nullptr, "Helix Angle"},
    {"[SPIRAL_START_RADIUS]", INIT_R0, nullptr, nullptr, "Spiral Start Radius"},
    {"[SPIRAL_END_RADIUS]", INIT_R0, nullptr, nullptr, "Spiral End Radius"},
    {"[SPIRAL_LEAD]", INIT_R0, nullptr, nullptr, "Spiral Lead = (End Radius - Start Radius)/Number of revolutions"},
    {"[SPIRAL_NUM_REV]", INIT_R0, nullptr, nullptr, "Spiral Number of Revolutions"},
    {"[SPIRAL_TOTAL_LENGTH]", INIT_R0, nullptr, nullptr, "Spiral Total Length = End Radius - Start Radius"},
    {"[SPIRAL_ANGLE]", INIT_R0, nullptr, nullptr, "Spiral Angle"},
    {"[HELIX_CCW_ARC]", INIT_KEY, nullptr, keyCClockwiseArcCodeHelix, "Helix CCW Arc Code"},
    {"[HELIX_CW_ARC]", INIT_KEY, nullptr, keyClockwiseArcCodeHelix, "Helix CW Arc Code"},
    {"[SPIRAL_CCW_ARC]", INIT_KEY, nullptr, keyCClockwiseArcCodeSpiral, "Spiral CCW Arc Code"},
    {"[SPIRAL_CW_ARC]", INIT_KEY, nullptr, keyClockwiseArcCodeSpiral, "Spiral CW Arc Code"},
    {"[STOCK_MIN_X]", INIT_F0, nullptr, nullptr, "Stock Minimum X Value"},
    {"[STOCK_MIN_Y]", INIT_F0, nullptr, nullptr, "Stock Minimum Y Value"},
    {"[STOCK_MIN_Z]", INIT_F0, nullptr, nullptr, "Stock Minimum Z Value"},
    {"[STOCK_MAX_X]", INIT_F0, nullptr, nullptr, "Stock Maximum X Value"},
    {"[STOCK_MAX_Y]", INIT_F0, nullptr, nullptr, "Stock Maximum Y Value"},
    {"[STOCK_MAX_Z]", INIT_F0, nullptr, nullptr, "Stock Maximum Z Value"},
    {"[STOCK_LENGTH_X]", INIT_F0, nullptr, nullptr, "Stock X Length"},
    {"[STOCK_LENGTH_Y]", INIT_F0, nullptr, nullptr, "Stock Y Length"},
    {"[STOCK_LENGTH_Z]", INIT_F0, nullptr, nullptr, "Stock Z Length"},
    {"[PLUNGE_FEED]", INIT_F0, nullptr, nullptr, "Plunge FeedRate"},
    {"[APPROACH_FEED]", INIT_F0, nullptr, nullptr, "Approach FeedRate"},
    {"[ENGAGE_FEED]", INIT_F0, nullptr, nullptr, "Engage FeedRate"},
    {"[CUT_FEED]", INIT_F0, nullptr, nullptr, "Cut FeedRate"},
    {"[RETRACT_FEED]", INIT_F0, nullptr, nullptr, "Retract FeedRate"},
    {"[DEPART_FEED]", INIT_F0, nullptr, nullptr, "Depart FeedRate"},
    {"[RAPID_FEED]", INIT_F0, nullptr, nullptr, "Rapid FeedRate"},
    {"[TOOL_CHG_PT_X]", INIT_F0, nullptr, nullptr, "Tool Change Point X Coordinate"},
    {"[TOOL_CHG_PT_Y]", INIT_F0, nullptr, nullptr, "Tool Change Point Y Coordinate"},
    {"[TOOL_CHG_PT_Z]", INIT_F0, nullptr, nullptr, "Tool Change Point Z Coordinate"},
    {"[THREAD_DEPTH]", INIT_R0, nullptr, nullptr, "Thread Depth"},
    {"[THREAD_FIRST_DEPTH]", INIT_R0, nullptr, nullptr, "Thread first cut depth"},
    {"[THREAD_MIN_DEPTH]", INIT_R0, nullptr, nullptr, "Thread minimum cut depth"},
    {"[THREAD_MAJOR_DIA]", INIT_R0, nullptr, nullptr, "Thead minor diameter"},
    {"[THREAD_MINOR_DIA]", INIT_R0, nullptr, nullptr, "Thread major diameter"},
    {"[THREAD_ANGLE]", INIT_R0, nullptr, nullptr, "Thread angle"},
    {"[THREAD_PITCH]", INIT_R0, nullptr, nullptr, "Thread Pitch"},
    {"[THREAD_TAPER]", INIT_R0, nullptr, nullptr, "Thread taper angle"},
    {"[THREAD_LENGTH]", INIT_R0, nullptr, nullptr, "Thread length"},
    {"[THREAD_DIR]", INIT_I0, nullptr, nullptr, "Thread direction"},
    {"[THREAD_FINISH_STOCK]", INIT_R0, nullptr, nullptr, "Thread finish stock value"},
    {"[THREAD_FINISH_NUMCUTS]", INIT_I0, nullptr, nullptr, "Thread finish number of cuts"},
    {"[THREAD_INFEED_TYPE]", INIT_I0, nullptr, nullptr, "Thread infeed type"},
    {"[FEEDRATE_UNITS_CODE]", INIT_TEXT, "", nullptr, "Feedrate Units Code (Linear Units Per Minute/Revolution)"},
    {"[SPINDLE_SPD_TYPE]", INIT_TEXT, "G96", nullptr, "Constant Rotational Speed / Constant Surface Speed"},
    {"[SPINDLE_SPD_MAX]", INIT_F0, nullptr, nullptr, "Spindle speed Maximum"},
};

// The first group, in the order the editor lists it.
const int kFirstGroup[] = {
    PVS_DELIMITER, PVS_COMMENT, PVS_SEQ_PRECHAR, PVS_SEQNUM, PVS_OUTPUT_UNITS_CODE, PVS_OUTPUT_MODE_CODE,
    PVS_START_POSITION_X, PVS_START_POSITION_Y, PVS_START_POSITION_Z, PVS_START_CHAR, PVS_STOP_CHAR, PVS_EOB,
    PVS_FEEDRATE_BLK, PVS_FEEDRATE_CODE, PVS_FEEDRATE, PVS_FEEDRATE_UNITS_CODE, PVS_SPINDLE_BLK, PVS_SPINDLE_CODE,
    PVS_SPINDLE_SPD, PVS_SPINDLE_ARC, PVS_SPINDLE_SPD_TYPE, PVS_SPINDLE_SPD_MAX, PVS_G_CODE, PVS_LINEAR, PVS_RAPID,
    PVS_CYCL_IPM, PVS_CYCL_IPR, PVS_CYCL_TPI, PVS_CYCL_1_TPI, PVS_CYCL_SCALED_DWELL, PVS_CYCL_DWELL,
    PVS_CYCL_ORIENT, PVS_CYCL_INCR, PVS_CYCL_CLEAR, PVS_CYCL_DEPTH, PVS_CYCL_CSINK_DEPTH,
    PVS_CYCL_CSINK_DEPTH_PLUS_CLEAR, PVS_CYCL_CLEAR_PLUS_DEPTH, PVS_CYCL_NEG_CLEAR_PLUS_DEPTH,
    PVS_CYCL_Z_PLUS_CLEAR, PVS_CYCL_Z_MINUS_DEPTH, PVS_CYCL_Z_PLUS_DEPTH, PVS_CYCL_Z_PLUS_DEPTH_PLUS_CLEAR,
    PVS_CYCL_CLEAR_PLUS_INCR, PVS_CYCL_NUM_STEPS, PVS_FIRST_TOOL_NUM, PVS_PREV_TOOL_NUM,
    PVS_PREV_TOOL_NUM_FLUTES, PVS_PREV_TOOL_ADJST_REG, PVS_PREV_TOOL_CUTCOM_REG, PVS_PREV_TOOL_ZOFFSET,
    PVS_TOOL_NUM, PVS_TOOL_DIA, PVS_TOOL_RAD, PVS_TOOL_LENGTH, PVS_TOOL_NUM_FLUTES, PVS_TOOL_ADJST_REG,
    PVS_TOOL_CUTCOM_REG, PVS_TOOL_ZOFFSET, PVS_NEXT_TOOL_NUM, PVS_START_X, PVS_START_Y, PVS_START_Z,
    PVS_CURR_X, PVS_CURR_Y, PVS_CURR_Z, PVS_NEXT_X, PVS_NEXT_Y, PVS_NEXT_Z, PVS_NEXT_NONMDL_X,
    PVS_NEXT_NONMDL_Y, PVS_NEXT_NONMDL_Z, PVS_CIR_PLANE, PVS_NEXT_I, PVS_NEXT_J, PVS_NEXT_K, PVS_NEXT_R,
    PVS_POST_NAME, PVS_POST_NAME_LONG, PVS_INPUTFILE_NAME, PVS_INPUTFILE_NAME_LONG, PVS_ZQPFILE_NAME,
    PVS_ZQPFILE_NAME_LONG, PVS_MOP_NAME, PVS_ROTATION_AXIS, PVS_ROTATION_MODE, PVS_ANGLE, PVS_ROTATION_DIR,
    PVS_ROTATION_FEEDVALUE, PVS_CENTER_X, PVS_CENTER_Y, PVS_CENTER_Z, PVS_PARTNAME, PVS_PARTNUM,
    PVS_ZFEEDRATE, PVS_NEXT_NONMDL_L, PVS_NEXT_NONMDL_E, PVS_HELIX_RADIUS, PVS_HELIX_LEAD,
    PVS_HELIX_NUM_REV, PVS_HELIX_TOTAL_DEPTH, PVS_HELIX_ANGLE, PVS_SPIRAL_START_RADIUS,
    PVS_SPIRAL_END_RADIUS, PVS_SPIRAL_LEAD, PVS_SPIRAL_NUM_REV, PVS_SPIRAL_TOTAL_LENGTH, PVS_SPIRAL_ANGLE,
    PVS_HELIX_CCW_ARC, PVS_HELIX_CW_ARC, PVS_SPIRAL_CCW_ARC, PVS_SPIRAL_CW_ARC, PVS_STOCK_MIN_X,
    PVS_STOCK_MIN_Y, PVS_STOCK_MIN_Z, PVS_STOCK_MAX_X, PVS_STOCK_MAX_Y, PVS_STOCK_MAX_Z, PVS_STOCK_LENGTH_X,
    PVS_STOCK_LENGTH_Y, PVS_STOCK_LENGTH_Z, PVS_PLUNGE_FEED, PVS_APPROACH_FEED, PVS_ENGAGE_FEED,
    PVS_CUT_FEED, PVS_RETRACT_FEED, PVS_DEPART_FEED, PVS_RAPID_FEED, PVS_TOOL_CHG_PT_X, PVS_TOOL_CHG_PT_Y,
    PVS_TOOL_CHG_PT_Z, PVS_THREAD_DEPTH, PVS_THREAD_FIRST_DEPTH, PVS_THREAD_MIN_DEPTH, PVS_THREAD_MAJOR_DIA,
    PVS_THREAD_MINOR_DIA, PVS_THREAD_ANGLE, PVS_THREAD_PITCH, PVS_THREAD_TAPER, PVS_THREAD_LENGTH,
    PVS_THREAD_FINISH_STOCK, PVS_THREAD_FINISH_NUMCUTS, PVS_THREAD_DIR, PVS_THREAD_INFEED_TYPE,
};
// The place in this list is also the position that PpgTabUtilGetExplanation takes, so inserting or
// moving an entry shifts the texts after it. The check catches an entry lost or added by accident,
// not a changed order.
static_assert(sizeof kFirstGroup / sizeof kFirstGroup[0] == 144);

// The post-processor's own variables; the helix, spiral and arc codes of the first group come
// again and are copied onto their entries.
const int kInternalGroup[] = {
    PVS_CCW_ARC, PVS_CW_ARC, PVS_COMP_OFF, PVS_COMP_LEFT, PVS_COMP_RIGHT, PVS_TOOL_CUTCOM_REG, PVS_DATE,
    PVS_TIME, PVS_PROGRAM_NAME, PVS_BEF_GCODE, PVS_BEF_URMODE, PVS_COOLANT_MODE, PVS_CYCL_TYPE,
    PVS_NEXT_ABS_X, PVS_NEXT_ABS_Y, PVS_NEXT_ABS_Z, PVS_ABS_ANGLE, PVS_PREV_I, PVS_PREV_J, PVS_PREV_K,
    PVS_FLG_TLCHANGETIMES, PVS_CYCL_CODE, PVS_CLNT_CODE, PVS_BEF_PMODE, PVS_TRANS_ERROR, PVS_TRANS_WARNING,
    PVS_CYCL_TLANGL, PVS_CYCL_DIA, PVS_SCALE_FOR_UNITS, PVS_PRE_LINE, PVS_HELIX_RADIUS, PVS_HELIX_LEAD,
    PVS_HELIX_NUM_REV, PVS_HELIX_TOTAL_DEPTH, PVS_HELIX_ANGLE, PVS_SPIRAL_START_RADIUS,
    PVS_SPIRAL_END_RADIUS, PVS_SPIRAL_LEAD, PVS_SPIRAL_NUM_REV, PVS_SPIRAL_TOTAL_LENGTH, PVS_SPIRAL_ANGLE,
    PVS_HELIX_CCW_ARC, PVS_HELIX_CW_ARC, PVS_SPIRAL_CCW_ARC, PVS_SPIRAL_CW_ARC,
};
// Just the length is checked here; an entry named twice or put in another place would still
// compile.
static_assert(sizeof kInternalGroup / sizeof kInternalGroup[0] == 45);

// F0: zero as a real with one decimal place shown.
void setF0(PostVar *var, const PostDefinition *post) { TabFormatReal(var, 0.0, 1, 1, 1, post->GENERAL.OutputPlusSign); }

// Takes init apart from the entry, because buildGroup replaces the catalogue's kind for one slot.
void setInitial(PostVar *var, const CatalogueEntry &entry, InitKind init, const PostDefinition *post) {
  switch (init) {
    case INIT_R0: TabSetReal(var, 0.0); break;
    case INIT_F0: setF0(var, post); break;
    case INIT_I0: TabSetInt(var, 0); break;
    case INIT_L0: TabSetLong(var, 0); break;
    case INIT_TEXT: TabSetText(var, entry.literal); break;
    case INIT_KEY: TabSetText(var, entry.key(post)); break;
    case INIT_REAL_ONE: TabSetReal(var, 1.0); break;
    case INIT_DELIMITER:
      // Codes 0, 1 and 2 stand for no delimiter, a blank and a tab. Any other code takes the first
      // character of the user's delimiter: ";;" gives ";", and an empty one gives an empty text,
      // as substr(0, 1) accepts an empty view.
      switch (post->GENERAL.Delimiter) {
        case 0: TabSetText(var, ""); break;
        case 1: TabSetText(var, " "); break;
        case 2: TabSetText(var, "\t"); break;
        default: TabSetText(var, std::string_view(post->GENERAL.UserDefinedDelimiter).substr(0, 1)); break;
      }
      break;
  }
}

// Adds the variables of one group to the table and records where each one ended up. Returns 1, or
// -1 after tracing the error. A failure in the middle does not undo anything: variables added
// before it stay in the table, and their slots stay set.
int buildGroup(const PostDefinition *post, PostVarTable **table, PostVarSlots *slots, const int *group, int count,
               bool firstGroup) {
  if (!post || !table || !slots) {
    TraceError(ST_BAD_ARGS, __FILE__, __LINE__);
    return -1;
  }
  // A table is created only when the caller has none yet, so the second group can be added to the
  // table of the first.
  if (!*table && TabCreate(table) != ST_OK) {
    TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
    return -1;
  }
  // Copying names and texts into strings can throw; the exception becomes the same -1 as a failed
  // TabAdd and does not leave this function.
  try {
    for (int i = 0; i < count; ++i) {
      const int slot = group[i];
      const CatalogueEntry &entry = kCatalogue[slot];
      PostVar var;
      var.name = entry.name;
      // The register number of cutter compensation is an integer for the editor's list and a
      // real value in the post-processor, which builds it again.
      InitKind init = firstGroup && slot == PVS_TOOL_CUTCOM_REG ? INIT_I0 : entry.init;
      setInitial(&var, entry, init, post);
      if (TabAdd(*table, &var) != ST_OK) {
        TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
        return -1;
      }
      // The local var ends with this pass of the loop, so its address must not be kept. Looking
      // the name up again gives the entry in the table, and for a name that comes twice the slot
      // is simply set again.
      PostVar *found = nullptr;
      TabFind(*table, entry.name, &found);
      slots->var[slot] = found;
    }
  } catch (const std::bad_alloc &) {
    TraceError(ST_NO_MEMORY, __FILE__, __LINE__);
    return -1;
  }
  return 1;
}

// The pointer starts as null, so a name for which TabFind stores nothing comes back as null.
// Functions that write members directly test for it.
PostVar *lookup(PostVarTable *table, const char *name) {
  PostVar *var = nullptr;
  TabFind(table, name, &var);
  return var;
}

void setText(PostVarTable *table, const char *name, std::string_view text) { TabSetText(lookup(table, name), text); }
void setInt(PostVarTable *table, const char *name, int32_t n) { TabSetInt(lookup(table, name), n); }
void setR0(PostVarTable *table, const char *name) { TabSetReal(lookup(table, name), 0.0); }
// Changes the modal state alone; text and values stay as they are.
void setModal(PostVarTable *table, const char *name, int32_t state) {
  if (PostVar *var = lookup(table, name)) var->modalState = state;
}
// Only the text changes; kind and values stay.
void setOwnName(PostVarTable *table, const char *name) {
  if (PostVar *var = lookup(table, name)) var->text = name;
}
void setR0Pending(PostVarTable *table, const char *name) {
  if (PostVar *var = lookup(table, name)) {
    // The value is written first and the state last, so PV_PENDING stands whatever the value
    // setter does with the state.
    TabSetReal(var, 0.0);
    var->modalState = PV_PENDING;
  }
}
// Inserts in front of the present text, so each call adds the prefix once more. The text must have
// been set afresh before.
void prefixText(PostVarTable *table, const char *name, const std::string &prefix) {
  if (PostVar *var = lookup(table, name)) var->text.insert(0, prefix);
}

// "c", "w" or "{c/w}" for a pair of codes that the editor shows in one sample.
std::string codePair(const std::string &c, const std::string &w) {
  // "M3" and "M4" give "{M3/M4}", two equal codes give the code once, and an empty w gives c
  // without braces.
  if (w.empty()) return c;
  if (w == c) return w;
  return "{" + c + "/" + w + "}";
}

// The number of decimals and the trailing zeros come from the feedrate section, the plus sign from
// the general one. The variable is used without a test, so callers check the lookup first.
void formatFeed(PostVar *var, double x, const PostDefinition *post) {
  const PostFeedrate &f = post->FEEDRATE;
  TabFormatReal(var, x, f.NumOfDecimalPlaces, f.ShowTrailingZeros, f.NumOfDecimalPlaces, post->GENERAL.OutputPlusSign);
}

// As formatFeed with the settings of the spindle section, but through TabFormatRealFixed.
void formatSpindle(PostVar *var, double x, const PostDefinition *post) {
  const PostSpindle &s = post->SPINDLE;
  TabFormatRealFixed(var, x, s.NumOfDecimalPlaces, s.ShowSpindleTrailingZeros, s.NumOfDecimalPlaces,
                     post->GENERAL.OutputPlusSign);
}

// Stops at INT32_MAX, since adding 1 there would overflow a signed integer. A missing variable is
// ignored.
void raiseCounter(PostVar *var) {
  if (var) TabSetInt(var, var->intValue < INT32_MAX ? var->intValue + 1 : INT32_MAX);
}

// Any use2Digit other than 0 selects the two-digit form; tool and register numbers go through here
// so that all of them follow the same setting.
void setInt2(PostVar *var, int32_t n, int use2Digit) {
  if (use2Digit != 0) {
    TabSetInt2Digit(var, n);
  } else {
    TabSetInt(var, n);
  }
}

// Accepts both kinds of path separator, whichever comes last: "C:\post/mill.txt" gives "mill.txt".
// A path ending in a separator gives an empty name. The result is a view into path.
std::string_view fileNameOf(std::string_view path) {
  size_t pos = path.find_last_of("\\/");
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

}  // namespace

// Builds the variables the editor lists. Before that it clears slot pointers, so that slots which
// are not built read as null rather than as leftovers.
int PpgTabUtilBuildTable(const PostDefinition *post, PostVarTable **table, PostVarSlots *slots) {
  if (slots) {
    // Clearing begins at the number of entries the table already holds; with none, all slots are
    // cleared. A negative count is taken as 0, since it would otherwise become an index in front
    // of the array.
    int from = table ? TabCount(*table) : 0;
    for (int i = from < 0 ? 0 : from; i < PV_SLOT_COUNT; ++i) slots->var[i] = nullptr;
  }
  return buildGroup(post, table, slots, kFirstGroup, int(sizeof kFirstGroup / sizeof kFirstGroup[0]), true);
}

// Adds the second group and clears no slots, as that would lose the pointers of the first. It
// belongs after PpgTabUtilBuildTable on the same table: that function clears slots, and it builds
// the cutter compensation register as an integer, while the real value built here has to be the
// last one.
int PpgTabUtilBuildInternal(const PostDefinition *post, PostVarTable **table, PostVarSlots *slots) {
  return buildGroup(post, table, slots, kInternalGroup, int(sizeof kInternalGroup / sizeof kInternalGroup[0]),
                    false);
}

// Brings the table to the state that a phase of the run needs. The blocks below overlap: a preview
// passes through four of them, from the common reset to the sample texts, and later blocks
// overwrite what earlier ones set, so their order matters. A phase that no block names changes
// nothing. The result is 1 in every case, also without a definition or table.
int PpgTabUtilUpdateTable(const PostDefinition *post, int phase, PostVarTable **tableAddress) {
  if (!post || !tableAddress || !*tableAddress) return 1;
  PostVarTable *t = *tableAddress;
  const PostGeneral &g = post->GENERAL;

  if (phase == PUP_RUN_START || phase == PUP_CL_FILE || phase == PUP_PREVIEW) {
    // The text is the name of another variable, not a code. A preview replaces it further down
    // with the real motion codes.
    setText(t, "[G_CODE]", "[LINEAR]");
    setText(t, "BEF_GCODE", "BEF_GCODE");
    setText(t, "BEF_PMODE", "BEF_PMODE");
    setText(t, "BEF_URMODE", "[LINEAR]");
    // Both blocks start as written; PpgTabUtilSetSpindle and the phase after a cycle set them to
    // pending again.
    setModal(t, "[SPINDLE_BLK]", PV_WRITTEN);
    setModal(t, "[FEEDRATE_BLK]", PV_WRITTEN);
    // The variable's own name serves as its text. PpgTabUtilSetCoolant compares texts, so the
    // first coolant code of a run counts as a change unless it happens to be that same name.
    setText(t, "[CLNT_CODE]", "[CLNT_CODE]");
    setInt(t, "COOLANT_MODE", 0);
    setInt(t, "[ENGAGE_FEED]", 0);
    setInt(t, "[CUT_FEED]", 0);
    setInt(t, "[RETRACT_FEED]", 0);
    setInt(t, "[RAPID_FEED]", 0);
    setText(t, "[ROTATION_AXIS]", post->GENERALMOTION.Aaxis);
    setText(t, "[ROTATION_MODE]", g.AbsCode);
    setR0Pending(t, "[ANGLE]");
    setText(t, "[ROTATION_DIR]", post->GENERALMOTION.ClockwiseRotation);
    setR0(t, "[ROTATION_FEEDVALUE]");
    // The feedrate starts at the lower limit of the definition, formatted like any other feedrate.
    if (PostVar *v = lookup(t, "[ZFEEDRATE]")) formatFeed(v, post->FEEDRATE.LowValue, post);
    setOwnName(t, "[CYCL_CODE]");
    setR0Pending(t, "[NEXT_R]");
    setInt(t, "[TOOL_ADJST_REG]", 0);
    // Cycle values and the tool length go back to plain zero; their modal state is left to the run
    // start block.
    for (const char *name : {"[TOOL_LENGTH]", "[CYCL_CLEAR+DEPTH]", "[CYCL_IPM]", "[CYCL_IPR]", "[CYCL_1/TPI]",
                             "[CYCL_TPI]", "[CYCL_SCALED_DWELL]", "[CYCL_DWELL]"})
      setR0(t, name);
    setInt(t, "CYCL_TYPE", 0);
  }

  // After a cycle both the feedrate block and the feedrate value become pending again, although
  // the value itself has not changed.
  if (phase == PUP_AFTER_CYCLE) {
    setModal(t, "[FEEDRATE_BLK]", PV_PENDING);
    PostVar *feed = lookup(t, "[FEEDRATE]");
    // Nothing is lost by returning here, as no later block deals with this phase.
    if (!feed) return 1;
    feed->modalState = PV_PENDING;
  }

  if (phase == PUP_RUN_START || phase == PUP_PREVIEW) {
    // With -1 as the current tool the first tool load differs from it even for tool number 0, so
    // PpgTabUtilSetToolLoad counts it as a change. That first load then copies the -1 into the
    // previous tool number.
    setInt(t, "[PREV_TOOL_NUM]", -1);
    setInt(t, "[TOOL_NUM]", -1);
    setInt(t, "[NEXT_TOOL_NUM]", 0);
    setInt(t, "FLG_TLCHANGETIMES", 0);
    // Follows the common block, which has set the register to 0.
    setModal(t, "[TOOL_ADJST_REG]", PV_PENDING);
    // Speed begins at the lower limit and the maximum at the upper one. PpgTabUtilSetSpindle
    // compares with these values, so a first speed equal to the lower limit does not count as a
    // change of speed.
    if (PostVar *v = lookup(t, "[SPINDLE_SPD]")) formatSpindle(v, post->SPINDLE.LowValue, post);
    if (PostVar *v = lookup(t, "[SPINDLE_SPD_MAX]")) formatSpindle(v, post->SPINDLE.HighValue, post);
    if (PostVar *v = lookup(t, "[FEEDRATE]")) formatFeed(v, post->FEEDRATE.LowValue, post);
    // Numbering starts at the definition's first sequence number in place of the catalogue's zero.
    TabSetLong(lookup(t, "[SEQNUM]"), g.SequenceStartNo);
    setInt(t, "TRANS_ERROR", 0);
    setInt(t, "TRANS_WARNING", 0);
    // The cycle values become pending here and not in the common block, so the CL file phase
    // resets most of them to zero without asking for this state.
    for (const char *name : {"[CYCL_CLEAR+DEPTH]", "[CYCL_IPR]", "[CYCL_TPI]", "[CYCL_1/TPI]", "[CYCL_IPM]",
                             "[CYCL_SCALED_DWELL]", "[CYCL_DWELL]", "[CYCL_ORIENT]", "[CYCL_INCR]"})
      setModal(t, name, PV_PENDING);
    setText(t, "PRE_LINE", "");
    // One row for each axis, and the column decides the treatment: columns 0 to 4 get a formatted
    // zero, with column 2 (the modal next position) also pending, while columns 5 and 6 (arc
    // centre values) get a plain zero and become pending. A name put into another column would
    // change how it is reset.
    static const char *const kAxisNames[3][7] = {
        {"NEXT_ABS_X", "[CURR_X]", "[NEXT_X]", "[NEXT_NONMDL_X]", "[START_X]", "[NEXT_I]", "[CENTER_X]"},
        {"NEXT_ABS_Y", "[CURR_Y]", "[NEXT_Y]", "[NEXT_NONMDL_Y]", "[START_Y]", "[NEXT_J]", "[CENTER_Y]"},
        {"NEXT_ABS_Z", "[CURR_Z]", "[NEXT_Z]", "[NEXT_NONMDL_Z]", "[START_Z]", "[NEXT_K]", "[CENTER_Z]"},
    };
    for (const auto &axis : kAxisNames) {
      for (int i = 0; i < 5; ++i) {
        if (PostVar *v = lookup(t, axis[i])) {
          setF0(v, post);
          if (i == 2) v->modalState = PV_PENDING;
        }
      }
      // Does not depend on the axis; the three passes write the same text.
      setText(t, "[CIR_PLANE]", post->CIRCLE.XYPlaneCode);
      setR0Pending(t, axis[5]);
      setR0Pending(t, axis[6]);
    }
    // Any value of Units other than 0 means metric, the same test as in PpgTabUtilSetUnits.
    setText(t, "[OUTPUT_UNITS_CODE]", g.Units != 0 ? g.MetricCode : g.InchCode);
    setR0(t, "[START_POSITION_X]");
    setR0(t, "[START_POSITION_Y]");
    setR0(t, "[START_POSITION_Z]");
    // Mode 0 is absolute and 1 incremental; every other value selects the absolute centre code.
    setText(t, "[OUTPUT_MODE_CODE]", g.Mode == 0 ? g.AbsCode : g.Mode == 1 ? g.IncCode : g.AbsCenterCode);
    // The catalogue builds this factor as 0, so it has to become the neutral 1 here, to hold until
    // a units word sets another one.
    TabSetReal(lookup(t, "SCALE_FOR_UNITS"), 1.0);
    setText(t, "[FEEDRATE_CODE]", post->FEEDRATE.Code);
    setText(t, "[SPINDLE_CODE]", post->SPINDLE.Code);
  }

  // The block texts come from the definition in these two phases; a run start alone leaves them as
  // they are.
  if (phase == PUP_CL_FILE || phase == PUP_PREVIEW) {
    setText(t, "[FEEDRATE_BLK]", post->FEEDRATE.Block);
    setText(t, "[SPINDLE_BLK]", post->SPINDLE.Block);
  }

  // The preview has no single current direction, unit or motion, so the variables show both
  // possible codes side by side, as "{M3/M4}".
  if (phase == PUP_PREVIEW) {
    const PostSpindle &s = post->SPINDLE;
    setText(t, "[SPINDLE_ARC]", codePair(s.ClockwiseRotationCode, s.CClockwiseRotationCode));
    setText(t, "[SPINDLE_SPD_TYPE]", codePair(s.ConstantRotationSpeed, s.ConstantSurfaceSpeed));
    const PostFeedrate &f = post->FEEDRATE;
    // Only when both codes are missing is the text empty. With "G94" per minute and "G95" per
    // revolution it is "{G94/G95}", and one missing code leaves its side of the slash empty.
    if (f.UnitsPerRevolution.empty() && f.UnitsPerMinute.empty()) {
      setText(t, "[FEEDRATE_UNITS_CODE]", "");
    } else {
      setText(t, "[FEEDRATE_UNITS_CODE]", "{" + f.UnitsPerMinute + "/" + f.UnitsPerRevolution + "}");
    }
    const PostMotion &m = post->MOTION;
    std::string gcode;
    // The linear code stands first: "G1" and "G0" give "{G1/G0}". Without a linear code the rapid
    // code stands alone, and equal codes appear once.
    if (m.LinearMotionCode.empty()) {
      gcode = m.RapidMotionCode;
    } else if (m.RapidMotionCode == m.LinearMotionCode) {
      gcode = m.LinearMotionCode;
    } else {
      gcode = "{" + m.LinearMotionCode + "/" + m.RapidMotionCode + "}";
    }
    setText(t, "[G_CODE]", gcode);
    setText(t, "[LINEAR]", m.LinearMotionCode);
    setText(t, "[RAPID]", m.RapidMotionCode);
    // The register letters go in front of the values that the run start block, which a preview
    // also passes through, has just reset. Without that reset every further preview would put one
    // more letter in front.
    prefixText(t, "[NEXT_X]", g.XRegister);
    prefixText(t, "[NEXT_Y]", g.YRegister);
    prefixText(t, "[NEXT_Z]", g.ZRegister);
    prefixText(t, "[NEXT_I]", post->CIRCLE.IRegister);
    prefixText(t, "[NEXT_J]", post->CIRCLE.JRegister);
    prefixText(t, "[NEXT_K]", post->CIRCLE.KRegister);
    prefixText(t, "[NEXT_R]", post->CIRCLE.RRegister);
  }

  // At the end of the run the texts of the next position become the variables' own names, while
  // the numbers behind them can still be read.
  if (phase == PUP_RUN_END) {
    setOwnName(t, "[NEXT_X]");
    setOwnName(t, "[NEXT_Y]");
    setOwnName(t, "[NEXT_Z]");
  }
  return 1;
}

// Keeps the path as given and the name after the last separator in a second variable; the input
// name and part file setters work the same way.
void PpgTabUtilSetPostName(std::string_view path, PostVarTable *table) {
  setText(table, "[POST_NAME_LONG]", path);
  setText(table, "[POST_NAME]", fileNameOf(path));
}

void PpgTabUtilSetInputName(std::string_view path, PostVarTable *table) {
  setText(table, "[INPUTFILE_NAME_LONG]", path);
  setText(table, "[INPUTFILE_NAME]", fileNameOf(path));
}

// The catalogue starts this variable as a long zero, but the given number is stored as text,
// exactly as it came.
int PpgTabUtilSetPartNo(std::string_view text, PostVarTable *table) {
  setText(table, "[PARTNUM]", text);
  return 1;
}

int PpgTabUtilSetPartName(std::string_view text, PostVarTable *table) {
  setText(table, "[PARTNAME]", text);
  return 1;
}

int PpgTabUtilSetPartFile(std::string_view text, PostVarTable *table) {
  setText(table, "[ZQPFILE_NAME_LONG]", text);
  setText(table, "[ZQPFILE_NAME]", fileNameOf(text));
  return 1;
}

// Stores the number as a plain integer; the two-digit setting of the other tool numbers has no
// part here.
int PpgTabUtilSetFirstTool(int32_t toolNumber, PostVarTable *table) {
  setInt(table, "[FIRST_TOOL_NUM]", toolNumber);
  return 1;
}

// Returns 0 when the table has no such variable, unlike the part setters above, which return 1 in
// any case.
int PpgTabUtilSetMopName(std::string_view text, PostVarTable *table) {
  PostVar *var = lookup(table, "[MOP_NAME]");
  if (!var) return 0;
  TabSetText(var, text);
  return 1;
}

// Turns a comment into the text for output. A text of blanks gives an empty one; a text whose
// first character after blanks is '$' goes out without the comment characters; anything else is
// put between them. Returns 0 only when the variable or the definition is missing.
int PpgTabUtilSetComment(const PostDefinition *post, std::string_view text, PostVarTable *table) {
  PostVar *var = lookup(table, "[COMMENT]");
  if (!var || !post) return 0;
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    TabSetText(var, "");
  } else if (text[first] != '$') {
    std::string comment = post->GENERAL.CommentStartChar;
    // The whole text is appended, with its leading blanks: with "(" and ")" as comment characters,
    // " rough" becomes "( rough)".
    comment.append(text);
    comment.append(post->GENERAL.CommentEndChar);
    TabSetText(var, comment);
  } else {
    // Drops the '$' and the blanks on both sides of it, so "  $ M0" gives "M0". A '$' with nothing
    // but blanks behind it gives an empty text.
    std::string_view rest = text.substr(first + 1);
    size_t from = rest.find_first_not_of(' ');
    TabSetText(var, from == std::string_view::npos ? std::string_view() : rest.substr(from));
  }
  return 1;
}

// Sets the factor from the units of the CL file to those of the output. Equal units, and unit
// codes other than 1 and 4, give 1, which also takes back the factor of an earlier word.
int PpgTabUtilSetUnits(const PostDefinition *post, const UnitsWord *word, PostVarTable *table) {
  if (!post || !word) return 1;
  double scale = 1.0;
  if (post->GENERAL.Units != 0 && word->units == 1) {
    // Inch input for a metric post: 2 inches become 50.8 mm. The other branch uses the reciprocal,
    // 1 / 25.4, for millimetre input to an inch post.
    scale = 25.4;
  } else if (post->GENERAL.Units == 0 && word->units == 4) {
    scale = 0.03937007874015748;
  }
  TabSetReal(lookup(table, "SCALE_FOR_UNITS"), scale);
  return 1;
}

int PpgTabUtilSetCutter(const CutterWord *word, PostVarTable *table) {
  if (!word) return 1;
  const double radius = word->value[0];
  TabSetReal(lookup(table, "[TOOL_RAD]"), radius);
  // The parser has halved the word's first value, so this gives it back: a cutter of 10 is stored
  // as radius 5 and shown as diameter 10. The three values are written on every call, whether or
  // not they differ.
  TabSetReal(lookup(table, "[TOOL_DIA]"), 2.0 * radius);
  TabSetReal(lookup(table, "[TOOL_LENGTH]"), word->value[6]);
  return 1;
}

// Returns 1 only when the coolant code really changes. A word that named no mode gives 0 and
// leaves the table alone, and so does a mode outside 1 to 6.
int PpgTabUtilSetCoolant(const PostDefinition *post, const CoolantWord *word, PostVarTable *table) {
  PostVar *code = lookup(table, "[CLNT_CODE]");
  if (!code || !post || !word || word->mode == 0) return 0;
  const PostMiscellaneous &m = post->MISCELLANEOUS;
  const std::string *text = nullptr;
  switch (word->mode) {
    case 1: text = &m.CoolantMist; break;
    case 2: text = &m.CoolantFlood; break;
    case 3: text = &m.CoolantThru; break;
    case 4: text = &m.CoolantTap; break;
    case 5: text = &m.CoolantOn; break;
    case 6: text = &m.CoolantOff; break;
    default: return 0;
  }
  // Texts are compared, not modes, so two modes with the same code in the definition count as no
  // change. COOLANT_MODE then keeps its value too, even if the new word has another timing.
  if (code->text == *text) return 0;
  TabSetText(code, *text);
  // NOW gives 3 and NEXT gives 2, but OFF gives 3 with either timing.
  TabSetInt(lookup(table, "COOLANT_MODE"), word->timing == 8 || word->mode == 6 ? 3 : 2);
  return 1;
}

// Carries a spindle word into the speed, maximum, speed type and direction variables and returns
// how many of the four changed. -8 means that the type or direction variable is missing; speeds
// set before that point stay set, and the block is not made pending.
int PpgTabUtilSetSpindle(const PostDefinition *post, const SpindleWord *word, PostVarTable *table) {
  if (!post || !word) return 0;
  const PostSpindle &s = post->SPINDLE;
  const int d = s.NumOfDecimalPlaces;
  // One unit of the last decimal place shown: 1 for no decimals, 0.01 for two. Smaller differences
  // are not treated as a new speed.
  const double threshold = std::pow(0.1, d);
  int changes = 0;
  PostVar *warning = lookup(table, "TRANS_WARNING");
  // Scales, rounds and then limits a speed. As the limits are applied last, a result at a limit is
  // the definition's value itself, not rounded. With factor 1 and an upper limit of 6000, a speed
  // of 8000 becomes 6000 and raises the warning counter by one.
  auto clampSpeed = [&](double speed) {
    double v = bsRoundDigits(speed * s.ScaleFactor, d);
    if (v > s.HighValue) {
      v = s.HighValue;
      raiseCounter(warning);
    } else if (v < s.LowValue) {
      v = s.LowValue;
      raiseCounter(warning);
    }
    return v;
  };
  // Writes and counts a speed only if it is at least one threshold away from the present value; a
  // missing variable is skipped.
  auto apply = [&](const char *name, double v) {
    PostVar *var = lookup(table, name);
    if (var && std::fabs(v - var->realValue) >= threshold) {
      formatSpindle(var, v, post);
      ++changes;
    }
  };
  // Both speeds are limited separately, so a word without MAXRPM, whose maximum equals its speed,
  // raises the warning counter twice when it is out of range.
  apply("[SPINDLE_SPD]", clampSpeed(word->speed));
  apply("[SPINDLE_SPD_MAX]", clampSpeed(word->maxSpeed));

  PostVar *type = lookup(table, "[SPINDLE_SPD_TYPE]");
  if (!type) return -8;
  // Only type code 11 selects the surface speed text; every other code means constant rotation.
  // The direction below works alike, with 6 for counterclockwise and clockwise for the rest.
  const std::string &typeText = word->speedTypeCode == 11 ? s.ConstantSurfaceSpeed : s.ConstantRotationSpeed;
  if (type->text != typeText) {
    TabSetText(type, typeText);
    ++changes;
  }
  PostVar *arc = lookup(table, "[SPINDLE_ARC]");
  if (!arc) return -8;
  const std::string &arcText = word->direction == 6 ? s.CClockwiseRotationCode : s.ClockwiseRotationCode;
  if (arc->text != arcText) {
    TabSetText(arc, arcText);
    ++changes;
  }
  // The block becomes pending after any change. If the spindle is not modal in the definition
  // (ModalSpindle is 0), that happens for every word, even one that repeats the same values.
  if (changes > 0 || post->GENERAL.ModalSpindle == 0) setModal(table, "[SPINDLE_BLK]", PV_PENDING);
  return changes;
}

// Moves the table on to a newly loaded tool: the previous number, the next one from the tool list,
// then the current number, register and length. The result counts changes among the last three
// only.
int PpgTabUtilSetToolLoad(int use2Digit, const ElemArray *toolNumbers, const ToolLoadWord *word,
                          PostVarTable *table) {
  if (!word) return 0;
  PostVar *tool = lookup(table, "[TOOL_NUM]");
  // Must run before the current tool number is overwritten below, otherwise the previous tool
  // would be the new one. It runs for a repeated load as well, after which both numbers are the
  // same.
  if (PostVar *prev = lookup(table, "[PREV_TOOL_NUM]")) setInt2(prev, tool ? tool->intValue : 0, use2Digit);

  int next = 0;
  const int count = arrayCountElem(toolNumbers);
  // The data is read as int32_t, so an array with another element size is not used and next stays
  // 0, as it does for an empty list.
  if (count > 0 && toolNumbers->elemSize == int(sizeof(int32_t))) {
    const auto *numbers = static_cast<const int32_t *>(toolNumbers->data);
    int at = -1;
    for (int i = 0; i < count; ++i) {
      if (numbers[i] == word->toolNumber) {
        at = i;
        break;
      }
    }
    // The tool after the current one, with the list taken as a ring: for 1, 5, 3 the tool 5 gives
    // 3 and tool 3 gives 1. A tool not in the list leaves at = -1, which leads to the first entry.
    // For a number listed more than once the first place counts.
    next = at + 1 < count ? numbers[at + 1] : numbers[0];
  }
  if (PostVar *nextVar = lookup(table, "[NEXT_TOOL_NUM]")) setInt2(nextVar, next, use2Digit);

  int changes = 0;
  // A new number becomes pending as well as stored; the length below is stored without a change of
  // its modal state.
  if (tool && word->toolNumber != tool->intValue) {
    setInt2(tool, word->toolNumber, use2Digit);
    tool->modalState = PV_PENDING;
    ++changes;
  }
  PostVar *adjust = lookup(table, "[TOOL_ADJST_REG]");
  if (adjust && word->adjustRegister != adjust->intValue) {
    setInt2(adjust, word->adjustRegister, use2Digit);
    adjust->modalState = PV_PENDING;
    ++changes;
  }
  PostVar *length = lookup(table, "[TOOL_LENGTH]");
  const double rounded = bsRoundDigits(word->length, 3);
  // Lengths are rounded to 3 decimals, so real differences are at least about 0.001. The tolerance
  // of 0.0001 lies below that step and only absorbs floating-point noise.
  if (length && std::fabs(length->realValue - rounded) > 0.0001) {
    TabSetReal(length, rounded);
    ++changes;
  }
  // Goes up by one for each load that changed something, however many values changed.
  if (changes > 0) raiseCounter(lookup(table, "FLG_TLCHANGETIMES"));
  return changes;
}

// Hands the tool data on: the present values move to the previous tool's variables, then the
// word's values replace them. Returns how many of the four values differ. Unlike the tool load it
// writes equal values again and leaves the modal states alone.
int PpgTabUtilSetToolData(int use2Digit, const ToolDataWord *word, PostVarTable *table) {
  if (!word) return 0;
  PostVar *flutes = lookup(table, "[TOOL_NUM_FLUTES]");
  PostVar *adjust = lookup(table, "[TOOL_ADJST_REG]");
  PostVar *cutcom = lookup(table, "[TOOL_CUTCOM_REG]");
  PostVar *zOffset = lookup(table, "[TOOL_ZOFFSET]");
  // All four copies come before the first new value is written; otherwise the previous tool would
  // get the data of the new one.
  if (flutes) TabSetInt(lookup(table, "[PREV_TOOL_NUM_FLUTES]"), flutes->intValue);
  if (adjust) setInt2(lookup(table, "[PREV_TOOL_ADJST_REG]"), adjust->intValue, use2Digit);
  if (cutcom) setInt2(lookup(table, "[PREV_TOOL_CUTCOM_REG]"), cutcom->intValue, use2Digit);
  if (zOffset) TabSetReal(lookup(table, "[PREV_TOOL_ZOFFSET]"), zOffset->realValue);

  int changes = 0;
  if (flutes) {
    // The comparison adds 0 or 1 and must stand before the value is overwritten.
    changes += flutes->intValue != word->numFlutes;
    TabSetInt(flutes, word->numFlutes);
  }
  if (adjust) {
    changes += adjust->intValue != word->adjustRegister;
    setInt2(adjust, word->adjustRegister, use2Digit);
  }
  if (cutcom) {
    changes += cutcom->intValue != word->cutcomRegister;
    setInt2(cutcom, word->cutcomRegister, use2Digit);
  }
  if (zOffset) {
    // An exact comparison without tolerance: the same number parsed again gives no change, while
    // any other difference counts.
    changes += zOffset->realValue != word->zOffset;
    TabSetReal(zOffset, word->zOffset);
  }
  return changes;
}

// The position counts along the editor's list, not along the slots: 0 is the delimiter, the first
// entry of that list. Null means a position outside the list, or a variable without an
// explanation.
const char *PpgTabUtilGetExplanation(int position) {
  if (position < 0 || position >= int(sizeof kFirstGroup / sizeof kFirstGroup[0])) return nullptr;
  return kCatalogue[kFirstGroup[position]].explanation;
}

// Takes a slot, not a list position, so it also names variables that the editor does not list.
// Outside 0 to PV_SLOT_COUNT - 1 the result is null.
const char *PpgTabUtilSlotName(int slot) {
  if (slot < 0 || slot >= PV_SLOT_COUNT) return nullptr;
  return kCatalogue[slot].name;
}
