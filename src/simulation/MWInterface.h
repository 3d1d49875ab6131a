#pragma once
// The bridge between the cut simulation and the simulation kit (src/platform/simkit): the kit's
// start and stop, the stock solid of a solid stock model, tool and holder solids of the
// operations, one kit cut per stepped move with the clash marks on the move's record, the
// model's environment in its own file or inside the part file, STL export, the comparison with
// the part, the turned profile of the stock, and the view's drawing through the host.
//
// The kit's lathe turns about the world z axis; x is the radius. Turning inserts and holders
// are outlines in the turning plane of their lists (x along the axis, y the radius), placed
// with their nose centre at the tool position. Positions come from the stepper in its list's
// coordinates and are mapped into the world through the list's frame.
//
// Statuses: 0, -300 (ST_KIT_FAILURE) for a failure of the kit, -9 for missing records, -8 and
// -17 for files that cannot be opened, -18 for a damaged environment, -33 for a machining
// tolerance below 1e-6, -41 for a stock solid that cannot be made, -7 for memory.

#include <cstdint>

#include "core/bs.h"
#include "core/fileio.h"
#include "trace/trace.h"

struct CutSimModel;
struct GBuff;
struct GeomSet;
struct Mop;
struct Ring;
struct SimStepper;
struct Stock;
struct ToolRef;
struct TurnTool;

// Kit objects (defined in MWInterface_kit.h).
struct KitPrimitive;
struct KitSession;
struct KitLathe;

enum : int {
  KIT_ERR_SOLID = -41,            // the stock solid could not be made
  KIT_ERR_BAD_MODE = 0x40000012,  // MWInterfaceDraw: an execute mode the bridge does not draw
};

// Execute modes (what a draw shows).
enum : int32_t {
  LI_EXECUTE_REN_MW_SHADED = 0x590001,
  LI_EXECUTE_REN_MW_WIREFRAME = 0x590002,
  LI_EXECUTE_REN_VI_WIREFRAME = 0x5A0000,
  LI_EXECUTE_REN_VI_HIDDEN_LINE = 0x5A0001,
  LI_EXECUTE_REN_VI_POLYGONS = 0x5A0002,
  LI_EXECUTE_REN_VI_HYBRID = 0x5A0003,
  LI_EXECUTE_REN_VI_RT_TARGET_DIFF = 0x5A0004,
  LI_EXECUTE_REN_RV_POLYGONS = 0x5B0001,
  LI_EXECUTE_CHUCK_POLYGONS = 0x5C0001,
  LI_EXECUTE_CHUCK_HYBRID = 0x5C0002,
};

// Clash marks on a move's record (ClsRecord::mark).
enum : int32_t {
  KIT_MARK_TOOL_CLASH = 0x20,     // the tool ran through stock on a transfer move
  KIT_MARK_HOLDER_CLASH = 0x40,   // the holder touched stock, or any clash of a cutting move
};

// A shader: colour components 0..1 and the transparency percentage (0 opaque).
struct KitShader {
  float r, g, b;
  int32_t transparency;
};

// The shaders made for one colour key: stock, cut, tool, clash, holder.
struct KitColourSet {
  int32_t key;
  KitShader shaders[5];
};

struct KitModel {
  KitPrimitive *stockSolid;    // the simulated stock; owned
  KitPrimitive *toolSolid;     // the tool of the operation being simulated (owned by its KitTool)
  KitPrimitive *partSolid;     // the part while a comparison is defined; owned
  KitPrimitive *holderSolid;   // that tool's holder, or null (owned by its KitTool)
  Ring *colourSets;            // KitColourSet records; owned
  KitShader stockShaders[6];   // the stock's colour bands (comparison colours)
  KitLathe *lathe;             // owned
  KitSession *session;         // owned
};

// An element of a CutSimModel's `tools` and `retiredTools` rings (the rings hold pointers).
struct KitTool {
  int32_t stamp;           // the tool record's stamp, or a new stamp for turning tools and the placeholder
  int32_t placeholder;     // 1 for the placeholder made with the model
  KitPrimitive *toolSolid;     // owned
  KitPrimitive *holderSolid;   // owned; may be null
  const ToolRef *toolRef;      // the tool the solids were made for; null for turning tools and the placeholder
};

// ---- Start, stop ------------------------------------------------------------------------------

// Starts the kit (MWInterfaceStartKit) and sets its display controls; -300 when it cannot start.
int MWInterfaceInit();
// Starts the kit once: reads LI_DIR (message file), LI_DEBUG (log level), LI_FREE_LIST and
// LI_JOURNAL (journal of bridge calls) from the environment. 0 when it runs already.
int MWInterfaceStartKit();
// Stops the kit and closes the message and journal files.
void MWInterfaceStopKit();
// 1 while the kit runs.
int MWInterfaceKitStarted();

// ---- Model and tools --------------------------------------------------------------------------

// A kit model for a turning stock (kinds 5-12) into model->kit. -9 without a stock or model;
// -300 for another kind, a verifyMode of 0 or a kit that does not run; the statuses of the stock
// solid. On failure model->kit stays null and nothing is kept.
int MWInterfaceCreateModel(int metric, int level, const GeomSet *part, Stock *stock, CutSimModel *model);
// Destroys the session, the stock and part solids and the record; nulls the pointer.
void MWInterfaceDestroySession(KitModel **kit);
// Frees a KitTool and its solids; nulls the pointer.
void MWInterfaceFreeKitTool(KitTool **tool);
// Frees every KitTool of a ring of KitTool pointers and the ring.
void MWInterfaceFreeToolRing(Ring **tools);

// The stock solid by stock kind: 1-3 a box, 4 and 6 a sampled solid of the stock's height grid
// (handed out in *grid when grid is not null, else freed), 5 and 7-12 a revolved solid of the
// profile when `revolve` is set, else sampled; other kinds nothing (0).
int MWInterfaceCreateStockSolid(int revolve, int level, const GeomSet *part, Stock *stock, GBuff **grid,
                                KitModel *kit);
// The profile in XZ revolved about z at the machining tolerance. -9 without a profile or kit, -33,
// -41 when the solid cannot be made.
int MWInterfaceCreateRevolvedStock(const Trace *profile, KitModel *kit);
// A sampled solid of the grid. -9 without a grid or kit; -300.
int MWInterfaceCreateSampledStock(const Stock *stock, const GBuff *grid, KitModel *kit);
// The triangles of the set's meshes as the part (slot 3); slot 1 is not offered (-300). -9 for a
// set without a live triangle.
int MWInterfaceCreateTriangleSolid(int slot, const GeomSet *set, KitModel *kit);
// Tool and holder solids of a milling or drilling tool (Algorithms 4).
int MWInterfaceCreateToolSolids(CutSimModel *model, const ToolRef *tool, KitModel *kit);
// A cylindrical holder; null when the radius or length is below 1e-14 or it cannot be made.
KitPrimitive *MWInterfaceCreateHolderSolid(double diameter, double start, double length);
// A rotating tool from its outline (|x| the radius, z the height) up to the first point at
// `length`; null when it cannot be made.
KitPrimitive *MWInterfaceCreateProfileTool(const Trace *outline, double length);
// The insert and the holder of a turning tool for the approach direction (Algorithms 5); null when
// they cannot be made.
KitPrimitive *MWInterfaceCreateTurningTool(int approach, const TurnTool *tool, const Trace *insertProfile);
KitPrimitive *MWInterfaceCreateTurningHolder(int approach, const TurnTool *tool, const Trace *insertProfile);
// Insert and holder solids of the operation's turning tool. -300 unless the session is of type 1.
int MWInterfaceCreateTurningToolSolids(CutSimModel *model, const Mop *op, const ToolRef *tool, KitModel *kit);
// A rapid-verification session becomes a visual one.
int MWInterfaceResetSession(KitModel *kit);

// ---- Stepping ---------------------------------------------------------------------------------

// Tool of a drilling operation at the stepper's previous point (0 and nothing without records).
int MWInterfaceSelectTool(int level, SimStepper *stepper);
// Tool of a turning or turn-drilling operation (0 and nothing unless the session mode is 1).
int MWInterfaceSelectTurnTool(int level, SimStepper *stepper);
// One drilling move to the stepper's current point, with its clash marks.
int MWInterfaceCutMove(SimStepper *stepper);
// One turning move; threading moves turn the spindle by the move's length over the lead; the last
// move hides tool and holder.
int MWInterfaceCutTurnMove(SimStepper *stepper, int last);

// ---- Stock ------------------------------------------------------------------------------------

// Moves the stock by v: the stock solid is made again from the stock's shape moved by v (the
// cuts made so far are not kept). -9 without a model; -300 for a turned stock moved off its axis.
int MWInterfaceTranslateStock(const GeomSet *part, Stock *stock, const Point3 *v);
// Box of the stock solid. -9 without a stock solid; -2 for a null output.
int MWInterfaceGetStockBox(const KitModel *kit, BBox *out);
// The model's environment (its stock) in a file of its own, through a temporary file renamed over
// the path: -9 without a model, -17 when it cannot be written.
int MWInterfaceSaveModel(const char *path, const Stock *stock);
// Restores the environment: -8 when the file cannot be opened, -18 when it is damaged (the model
// is unchanged); in the visual modes tool, holder and every KitTool's solids are hidden.
int MWInterfaceLoadModel(const char *path, Stock *stock);
// The environment at the file's position (part files). Write statuses / -18.
int MWInterfaceWriteArchive(const CutSimModel *model, SafeWriter *file);
// Reads the environment into a model without kit data: a new session with a placeholder tool.
int MWInterfaceReadArchive(BinReader *file, int metric, CutSimModel *model);
// A binary STL of the stock named "ZQ Simulation Model" at the facet tolerance (temporary file
// renamed over the path). -9 without a stock solid; -300 when the kit fails; write statuses.
int MWInterfaceExportStl(double facetTolerance, const KitModel *kit, const char *path);

// ---- Comparison, section ----------------------------------------------------------------------

// Defines the comparison of the stock with the part at tolerance t (bands -t, -t/3, t/3, t).
int MWInterfaceComparePartStock(double t, const GeomSet *part, Stock *stock);
void MWInterfaceEndComparison(KitModel *kit);
// The section of the stock with the plane as closed traces (the list emptied first). 0 and an
// empty list without kit data; -7 (the partial list freed); -300.
int MWInterfaceSliceProfile(const Point3 *point, const Point3 *normal, const KitModel *kit, TraceList *out);

// ---- Colours, visibility ----------------------------------------------------------------------

void MWInterfaceSetStockColor(int band, float r, float g, float b, KitModel *kit);
int MWInterfaceSetStockColors(KitModel *kit);
// Colours (r, g, b each) of one key; transparency level a gives 100 - a * 6.25 (truncated).
int MWInterfaceSetCutColors(int key, int transparencyLevel, const float stockColour[3], const float cutColour[3],
                            const float toolColour[3], const float clashColour[3], const float holderColour[3],
                            KitModel *kit);
// Tool display mode 3 hides tool and holder; a holder display flag of 0 hides the holder.
void MWInterfaceSetVisibility(KitModel *kit, int toolDisplayMode, int holderDisplay);
// The lathe view type 1, 2 or 3 (a quarter, half or three quarters of the revolution drawn); any
// other value 0 (all of it).
int MWInterfaceSetLatheViewType(int type);

// ---- View and driver window -------------------------------------------------------------------

void MWInterfaceSetExecuteMode(int32_t mode);
void MWInterfaceSetDrawFlag(int flag);
// Draws the model in the current execute mode (2 without one, KIT_ERR_BAD_MODE for a mode it does
// not draw); with the draw flag set the stock, tool and holder meshes go to the host's shaded
// triangles in their shader colours (bands during a comparison).
int MWInterfaceDraw(const KitModel *kit);
int MWInterfaceSelectDriver();
int MWInterfaceAttachWindow();
void MWInterfaceResizeDriver(int width, int height);
void MWInterfaceSetView(const void *window);
int MWInterfaceApplyView(const void *window);
// A view record for a window, made current at the head of the view list. -7.
int MWInterfaceRegisterView(const void *window);
