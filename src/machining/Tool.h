#pragma once
// Tool references, holders and tool lists. A ToolRef wraps one milling, drilling or turning
// tool record and may carry a holder; a ToolHolder has its outline built by kind; the tool lists
// of older part files are read into ToolLists of references.

#include <cstdint>
#include <cstdio>

#include "core/bslist.h"
#include "trace/trace.h"

struct TurnTool;

// What a ToolRef wraps.
enum ToolRefKind : int32_t {
  TOOL_KIND_MILL = 0,    // MillTool
  TOOL_KIND_DRILL = 1,   // DrillTool
  TOOL_KIND_TURN = 2,    // TurnTool
};

enum : int { TOOL_HOLDER_RECORD_SIZE = 513 };

// Holder kinds: 0 and 1 holder of a rotating tool (outline in XZ, revolved about Z); 2 shank
// along one side of the head; 3 shank centred on the head; 4 neck with the body widening to one
// side; 5 neck with the body widening to both sides; 6 bar holder; 7 back bar holder. Other
// kinds are stored and get no outline.
struct ToolHolder {
  int32_t stamp;
  char name[129];
  int32_t kind;
  int32_t tag;               // carried for the tool dialogs
  double sideAngle;          // degrees
  double complementAngle;    // degrees; stored only
  double endAngle;           // degrees
  double shankWidth;         // kinds 0 and 1: the holder diameter
  double totalLength;        // kinds 0 and 1: the height at which the holder starts
  double holderWidth;
  double holderLength;       // kinds 0 and 1: the holder length
  double spareLength;        // stored only
  double offset;             // kinds 6 and 7: lateral offset of the bar
  int32_t extra1, extra2, extra3;   // memory only
  Trace *profile;            // outline, owned; null when the kind has none or its test fails
};

struct ToolRef {
  int32_t kind;              // ToolRefKind
  ToolHolder *holder;        // owned for milling and drilling tools; a turning tool's is not
  void *tool;                // MillTool, DrillTool or TurnTool by kind, owned
};

// A node of a ToolList; the list owns its nodes and their references.
struct ToolListNode {
  ToolListNode *next;
  ToolListNode *prev;
  ToolRef *data;
};

typedef BsList ToolList;

int ToolCheckNotNull(const void *p);
int ToolCreate(int kind, void *tool, int unused1, const void *unused2, const void *unused3, const void *unused4,
               ToolRef **out);
int ToolFree(ToolRef **ref);
// A deep copy of the wrapped tool with a new stamp and its own outline; the copy has no holder.
int ToolCopy(const ToolRef *source, ToolRef **out);
int ToolFreeList(ToolList *list);
int ToolListGetNewestStamp(ToolList list);
void ToolUpgrade(ToolRef *ref);

int ToolCreateHolder(const char *name, int tag, double sideAngle, double complementAngle, double endAngle,
                     double shankWidth, double totalLength, double holderWidth, double holderLength,
                     double spareLength, double offset, int extra1, int extra2, int kind, int extra3,
                     ToolHolder **out);
int ToolInitHolder(const char *name, int tag, double sideAngle, double complementAngle, double endAngle,
                   double shankWidth, double totalLength, double holderWidth, double holderLength,
                   double spareLength, double offset, int extra1, int extra2, int kind, int extra3,
                   ToolHolder *holder);
int ToolBuildHolderProfile(int kind, int extra3, const char *name, int tag, double sideAngle,
                           double complementAngle, double endAngle, double shankWidth, double totalLength,
                           double holderWidth, double holderLength, double spareLength, double offset, int extra1,
                           int extra2, ToolHolder *holder);
int ToolFreeHolder(ToolHolder **holder);
int ToolWriteHolder(FILE *file, const ToolHolder *holder);
int ToolReadHolder(double version, FILE *file, ToolHolder **out);

// Tool lists of older part files. With `kinds` given, a milling or drilling tool is kept only
// when its kind is one of the first kindCount entries; turning tools are always kept.
int ToolReadList(double version, FILE *file, const int *kinds, int kindCount, ToolList *out);
int ToolReadListOld(FILE *file, const int *kinds, int kindCount, ToolList *out);

// 1 when the turning tool can cut in the approach direction (0 outer diameter, 1 inner
// diameter, 2 face), else 0.
int ToolTurnToolSuitsDirection(int direction, const TurnTool *tool);
