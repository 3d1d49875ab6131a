#pragma once
// The bridge's kit objects and module state, for the bridge's own files and its tests.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/simkit/simkit.h"
#include "simulation/MWInterface.h"

enum KitPrimitiveKind : int32_t { KIT_PRIM_STOCK = 1, KIT_PRIM_TOOL = 2, KIT_PRIM_HOLDER = 3, KIT_PRIM_PART = 4 };

// How a tool or holder moves: an outline in the lathe's XZ plane, or a solid of revolution about
// the tool axis (drills, milling tools and their holders).
enum KitToolForm : int32_t { KIT_FORM_TURNING = 0, KIT_FORM_ROTATING = 1 };

// Interaction types.
enum : int32_t { KIT_INTERACT_CUT = 1, KIT_INTERACT_COLLIDE = 4 };

struct KitPrimitive {
  int32_t kind = 0;                  // KitPrimitiveKind
  int32_t form = KIT_FORM_TURNING;   // tools and holders
  int32_t visible = 1;
  int32_t interactType = KIT_INTERACT_CUT;
  KitShader shader{0.7f, 0.7f, 0.7f, 0};
  KitShader cutMaterial{0.9f, 0.6f, 0.2f, 0};
  KitShader clashMaterial{1.0f, 0.0f, 0.0f, 0};
  double yFrom = 0, yTo = 0;         // turning tools: extent across the turning plane
  double facetTolerance = 0;
  std::vector<double> outline;       // tools and holders: x, z pairs about the reference point
  SimkitStock *stock = nullptr;      // KIT_PRIM_STOCK; owned
  SimkitTool *tool = nullptr;        // tools and holders; owned
  SimkitPart *part = nullptr;        // KIT_PRIM_PART; owned
  Mesh *mesh = nullptr;              // KIT_PRIM_PART: the triangles, for drawing; owned
};

struct KitSession {
  int32_t type = 1;                  // 1 visual, 2 rapid verification
  KitPrimitive *stock = nullptr;
  KitPrimitive *tool = nullptr;      // the tool selected
  KitPrimitive *holder = nullptr;    // the holder attached, or null
  KitPrimitive *part = nullptr;
  std::vector<KitPrimitive *> prims; // added tool and holder solids (not owned)
  Point3 position{0, 0, 0};          // the tool's position
  Point3 axis{0, 0, 1};
  int32_t comparing = 0;
  double limits[4] = {0, 0, 0, 0};
};

struct KitLathe {
  KitPrimitive *stock = nullptr;
  Point3 origin{0, 0, 0}, xAxis{1, 0, 0}, zAxis{0, 0, 1};
  int32_t started = 0;
  int32_t orientation = 0;
  double lastSpindleAngle = 0;       // degrees of the last threading move
  double spindleAngle = 0;           // degrees turned by threading moves since the lathe started
  int32_t referenceSet = 0;
  Point3 reference[2]{};             // the tool's two reference directions
};

struct KitView {
  const void *window = nullptr;
  int width = 0, height = 0;
  int32_t mode = 0;
  int attached = 0;
  int drawing = 0;
};

// Module state.
struct KitState {
  int started = 0;
  std::FILE *messages = nullptr;
  std::string messagesPath;
  std::FILE *journal = nullptr;
  int logLevel = 0;
  int freeListPage = 0;
  int driverMode = 0;
  std::string textOutput;            // the text-output hook's copy
  // Clash report since the last check.
  int clashSeen = 0;
  int clashTool = 0, clashHolder = 0;
  int drawFlag = 0;
  int32_t executeMode = 0;
  std::vector<KitView *> views;      // the head first; views[0] current
  int lastWidth = 0, lastHeight = 0;
  std::string currentDriver;         // "lidrvwin", "lidrvnul" or empty
  int windowMode = 0;                // the OpenGL driver's window mode
  int latheViewType = 0;
  int targetDiff = 0;
  double meshFacetTolerance = 0.01;
  int extraPolygons = 0, meshCount = 0;
};

KitState &kitState();
// Frees a primitive and nulls the pointer.
void kitPrimitiveFree(KitPrimitive **prim);
// A journal line for a bridge call (nothing without a journal).
void kitJournal(const char *call, int status);
