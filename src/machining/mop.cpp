/*
 * Builds, updates, copies, stamps and frees machining operations, and tells what has changed in
 * them since their last stamp. The create and update functions pack their arguments into a Sources
 * record for createOperation or updateOperation, which pick the parameter blocks by the class of
 * the type, link the regions, copy the toolpath and add an empty snapshot. Stamping comes last,
 * and the later queries compare those stamps, so an edit that leaves a block's stamp alone goes
 * unnoticed there. Tools and curves are held by pointer, while blocks, links, toolpath and
 * snapshot are freed with the operation.
 */
#include "machining/mop.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/stock.h"

// Three-valued, so it must not be tested as a plain boolean: 1 for a fourth-axis type, 0 for
// another listed type, -1 for a value not listed. mopGetClassOfType uses the -1 to tell unknown
// types from milling ones, so a new type has to be entered here too.
int mopIsFourthAxis(int type) {
  switch (type) {
    case MOP_FOURTH_AXIS_PARALLEL:
    case MOP_FOURTH_AXIS_ENGRAVING:
      return 1;
    case MOP_HORIZONTAL_ROUGHING:
    case MOP_PENCIL_TRACING:
    case MOP_PLUNGE_ROUGHING:
    case MOP_PARALLEL_FINISHING:
    case MOP_HORIZONTAL_FINISHING:
    case MOP_PLATEAU_MACHINING:
    case MOP_PARALLEL_HILL:
    case MOP_VALLEY_REMACHINING:
    case MOP_HORIZONTAL_HILL:
    case MOP_POCKETING_3D:
    case MOP_RADIAL_MACHINING:
    case MOP_SPIRAL_MACHINING:
    case MOP_CURVE_MACHINING:
    case MOP_POCKETING_2D:
    case MOP_PROFILING_2D:
    case MOP_FACING_2D:
    case MOP_BETWEEN_CURVES:
    case MOP_REMACHINING:
    case MOP_ENGRAVING:
    case MOP_HORIZONTAL_REROUGHING:
    case MOP_PLUNGE_REROUGHING:
    case MOP_HOLE_POCKETING:
    case MOP_THREAD_MILLING:
    case MOP_ADVANCED_POCKETING:
    case MOP_ADVANCED_PROFILING:
    case MOP_REVERSE_POST:
    case MOP_DRILLING:
    case MOP_ROTATE_TABLE:
    case MOP_TURN_ROUGHING:
    case MOP_TURN_FINISHING:
    case MOP_TURN_GROOVE_ROUGHING:
    case MOP_TURN_PARTING_OFF:
    case MOP_TURN_THREADING:
    case MOP_TURN_GROOVE_FINISHING:
    case MOP_TAPPING:
    case MOP_TURN_DRILLING:
    case MOP_TURN_TAPPING:
    case MOP_TURN_BORING:
    case MOP_TURN_REVERSE_BORING:
    case MOP_BORING:
    case MOP_REVERSE_BORING:
    case MOP_MACHINING_COORDINATES:
    case MOP_TURN_MACHINE_ZERO:
    case MOP_TURN_FOLLOW_CURVE:
      return 0;
    default:
      return -1;
  }
}

namespace {

// Makes sure the block exists, zeroed when new, and then overwrites it if a source is given. With
// a null source an existing block keeps its contents, which is what lets an update leave out the
// parts it does not change. The source's stamp is copied along with the rest.
template <typename T>
int allocBlock(T **out, const T *source) {
  if (!*out) {
    *out = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (!*out) return STATUS_ERR(ST_NO_MEMORY);
  }
  if (source) std::memcpy(*out, source, sizeof(T));
  return ST_OK;
}

// Copies a text into a fixed array, cut to fit and terminated.
void copyText(char *dst, size_t size, const char *src) {
  // A null text leaves the array as it is; in a new operation that is the empty name left by
  // calloc.
  if (!src) return;
  // The length stops at size - 1 to keep room for the terminator: with a size of 4, "abcdef" is
  // stored as "abc".
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// A missing tool gives INT_MIN, which can never be greater than another stamp, so callers may
// compare the result without a check of their own.
int toolRecordStamp(const ToolRef *ref) {
  // Every tool record begins with its int32 stamp.
  return ref && ref->tool ? *static_cast<const int32_t *>(ref->tool) : INT_MIN;
}

void freeLinks(MopRegionList *regions) {
  if (regions) bslistFreeAll(&regions->links);
}

// Appends one new link per link from `first` to the end of its list, pointing to the same curves.
int appendLinks(const TraceListNode *first, MopRegionList *regions) {
  // An empty source adds nothing and is not an error. If memory runs out halfway, the links
  // already added stay in the region list and are left to its owner to free.
  if (!first) return ST_OK;
  const TraceListNode *node = first;
  do {
    auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
    if (!link) return STATUS_ERR(ST_NO_MEMORY);
    // A single link is a closed ring of its own before it is handed to the list.
    link->next = link->prev = link;
    link->trace = node->trace;
    bslistAppend(link, &regions->links);
    // The loop ends on a null next as well as on the return to `first`, so both open and circular
    // lists can be read.
    node = node->next;
  } while (node && node != first);
  return ST_OK;
}

bool isSetupType(int type) { return mopGetClassOfType(type) == MOP_CLASS_SETUP; }

// A new empty snapshot replaces the old one (whose file goes with it).
int renewSnapshot(Mop *mop) {
  StockSnapshot *fresh = nullptr;
  // The new snapshot is made before the old one is freed, so a failure here leaves the operation
  // with the snapshot it had.
  int status = stockSnapshotCreate(&fresh);
  if (status != ST_OK) return status;
  stockSnapshotFree(&mop->snapshot);
  mop->snapshot = fresh;
  return ST_OK;
}

// Copies a toolpath into the operation's list (a list that exists is refilled).
int copyToolpath(const ClsList *cls, Mop *mop) {
  // No list given means that the present toolpath stays. The operation's own list is also left
  // alone, as it would otherwise be copied onto itself.
  if (!cls || cls == mop->cls) return ST_OK;
  return clsCopy(cls, &mop->cls);
}

// Borrowed pointers to the caller's parameter blocks; null means not given. They need to live only
// for the duration of the call, because fillBlocks copies what they point to.
struct Sources {
  const MillCutParams *millCut = nullptr;
  const MillEngRetParams *millEngRet = nullptr;
  const HoleCycleParams *holeCycle = nullptr;
  const HoleEngRetParams *holeEngRet = nullptr;
  const ClearancePlane *clearance = nullptr;
  const TurnCutParams *turnCut = nullptr;
  const TurnEngRetParams *turnEngRet = nullptr;
  const ClearancePlane *od = nullptr;
  const ClearancePlane *id = nullptr;
  const ClearancePlane *face = nullptr;
  const MopFeeds *feeds = nullptr;
  const RotateTableParams *rotateTable = nullptr;
  const PlaneFrame *frame = nullptr;
};

// The sources of each operation class, shared by creating and updating.
Sources millSources(const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                    const MopFeeds *feeds) {
  Sources s;
  s.millCut = cut;
  s.millEngRet = engRet;
  s.clearance = clearance;
  s.feeds = feeds;
  return s;
}

Sources drillSources(const HoleCycleParams *holeCycle, const HoleEngRetParams *holeEngRet,
                     const ClearancePlane *clearance, const MopFeeds *feeds) {
  Sources s;
  s.holeCycle = holeCycle;
  s.holeEngRet = holeEngRet;
  s.clearance = clearance;
  s.feeds = feeds;
  return s;
}

Sources turnSources(const TurnCutParams *cut, const TurnEngRetParams *engRet, const ClearancePlane *od,
                    const ClearancePlane *id, const ClearancePlane *face, const MopFeeds *feeds) {
  Sources s;
  s.turnCut = cut;
  s.turnEngRet = engRet;
  s.od = od;
  s.id = id;
  s.face = face;
  s.feeds = feeds;
  return s;
}

// Gives the operation the blocks of its class, copying each given source over its part.
int fillBlocks(int type, const Sources &s, Mop *m) {
  // The class alone decides which blocks exist, so sources that belong to another class are
  // ignored. stampBlocks later uses these blocks without null checks and depends on this choice.
  const int cls = mopGetClassOfType(type);
  int st = ST_OK;
  if (cls == MOP_CLASS_MILLING) {
    // The milling block joins two parts that come from separate sources, so it is first allocated
    // empty and each part is then copied on its own. A part without a source stays zero in a new
    // block and unchanged in an existing one.
    st = allocBlock(&m->millParams, static_cast<const MillParamsBlock *>(nullptr));
    if (st == ST_OK && s.millCut) m->millParams->cut = *s.millCut;
    if (st == ST_OK && s.millEngRet) m->millParams->engRet = *s.millEngRet;
  } else if (cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING) {
    st = allocBlock(&m->holeCycle, s.holeCycle);
    if (st == ST_OK) st = allocBlock(&m->holeEngRet, s.holeEngRet);
  } else if (cls == MOP_CLASS_TURNING) {
    st = allocBlock(&m->turnParams, static_cast<const TurnParamsBlock *>(nullptr));
    if (st == ST_OK && s.turnCut) m->turnParams->cut = *s.turnCut;
    if (st == ST_OK && s.turnEngRet) m->turnParams->engRet = *s.turnEngRet;
    // Turning has three clearance planes in a block of their own; the single clearance block below
    // is for the other cutting classes.
    if (st == ST_OK) st = allocBlock(&m->turnClearance, static_cast<const TurnClearances *>(nullptr));
    if (st == ST_OK && s.od) m->turnClearance->outer = *s.od;
    if (st == ST_OK && s.id) m->turnClearance->inner = *s.id;
    if (st == ST_OK && s.face) m->turnClearance->face = *s.face;
  }
  if (st == ST_OK && (cls == MOP_CLASS_MILLING || cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING))
    st = allocBlock(&m->clearance, s.clearance);
  if (st == ST_OK && cls != MOP_CLASS_SETUP && cls != MOP_CLASS_UNKNOWN) {
    st = allocBlock(&m->feeds, s.feeds);
    // The region list is only created here. Its links are added by the callers, because creating
    // appends to an empty list while updating replaces the old links.
    if (st == ST_OK) st = allocBlock(&m->regions, static_cast<const MopRegionList *>(nullptr));
  }
  if (st == ST_OK && type == MOP_ROTATE_TABLE) st = allocBlock(&m->rotateTable, s.rotateTable);
  if (st == ST_OK && (type == MOP_MACHINING_COORDINATES || type == MOP_TURN_MACHINE_ZERO))
    st = allocBlock(&m->frame, s.frame);
  return st;
}

// One new stamp into the blocks that a create (update = false) or an update stamps.
void stampBlocks(bool update, bool withToolpath, Mop *m) {
  // One number is shared by the operation and the blocks stamped below. A block counts as changed
  // later only when its own stamp is greater than the operation's, so equal stamps mean up to
  // date.
  const int stamp = TRINextStamp();
  m->stamp = stamp;
  // Frame setups have no tool, cutting blocks or toolpath to stamp.
  if (m->type == MOP_MACHINING_COORDINATES || m->type == MOP_TURN_MACHINE_ZERO) return;
  m->toolStamp = stamp;
  switch (mopGetClass(m)) {
    case MOP_CLASS_MILLING:
      m->millParams->cut.stamp = m->millParams->engRet.stamp = stamp;
      m->clearance->stamp = m->regions->stamp = stamp;
      break;
    case MOP_CLASS_DRILLING:
    case MOP_CLASS_TURN_DRILLING:
      m->holeCycle->stamp = m->holeEngRet->stamp = stamp;
      m->clearance->stamp = m->regions->stamp = stamp;
      break;
    case MOP_CLASS_TURNING:
      m->turnParams->cut.stamp = m->turnParams->engRet.stamp = stamp;
      m->turnClearance->outer.stamp = m->turnClearance->inner.stamp = m->turnClearance->face.stamp = stamp;
      if (update) m->feeds->stamp = stamp;
      else m->regions->stamp = stamp;
      break;
    default:
      break;
  }
  if (m->rotateTable) m->rotateTable->stamp = stamp;
  // The list is stamped only if this call supplied it. If an operation with a list stamped 41 is
  // updated without one and gets stamp 42, the two differ and mopGetChangedInputs reports the
  // toolpath as changed.
  if (withToolpath && m->cls) m->cls->stamp = stamp;
}

// *out is written only on success. The tool is kept as a pointer and not copied, so it has to
// outlive the operation; mopFree does not free it.
int createOperation(int type, const char *name, ToolRef *tool, const Sources &s, const TraceListNode *regions,
                    const ClsList *cls, Mop **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory matters here: the unset pointers are null, so allocBlock knows what to allocate
  // and mopFree can clean up a half-built operation.
  auto *m = static_cast<Mop *>(std::calloc(1, sizeof(Mop)));
  if (!m) return STATUS_ERR(ST_NO_MEMORY);
  copyText(m->name, sizeof m->name, name);
  m->type = type;
  if (!isSetupType(type)) m->tool = tool;
  int st = fillBlocks(type, s, m);
  if (st == ST_OK && m->regions) st = appendLinks(regions, m->regions);
  if (st == ST_OK) st = copyToolpath(cls, m);
  if (st == ST_OK) st = stockSnapshotCreate(&m->snapshot);
  if (st != ST_OK) {
    mopFree(&m);
    return st;
  }
  // Stamping waits until all blocks, the list and the snapshot exist, as it writes straight into
  // them.
  stampBlocks(false, cls != nullptr, m);
  *out = m;
  return ST_OK;
}

// Changes an existing operation in place, or creates one when *out is null. The name is used only
// for creating; an existing operation keeps the one it has. A failure after the class check can
// leave some blocks already overwritten, but the stamps are then still the old ones.
int updateOperation(int type, const char *name, ToolRef *tool, const Sources &s, const TraceListNode *regions,
                    bool setupFrameOnly, const ClsList *cls, Mop **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!*out) return createOperation(type, name, tool, s, regions, cls, out);
  Mop *m = *out;
  // An operation keeps its class: its blocks are those of the class.
  if (mopGetClassOfType(type) != mopGetClass(m)) return STATUS_ERR(ST_BAD_ARGS);
  m->type = type;
  // Coordinate systems carry nothing but a frame, so the tool, regions and toolpath steps are
  // skipped. The snapshot is renewed all the same.
  if (setupFrameOnly) {
    int st = allocBlock(&m->frame, s.frame);
    if (st == ST_OK) st = renewSnapshot(m);
    if (st != ST_OK) return st;
    m->stamp = TRINextStamp();
    return ST_OK;
  }
  if (!isSetupType(type)) m->tool = tool;
  int st = fillBlocks(type, s, m);
  // Passing the head of the operation's own list means keep the regions; freeing first would
  // destroy the very links to be read. Any other value replaces them, and null therefore empties
  // the list.
  if (st == ST_OK && m->regions && regions != m->regions->links) {
    freeLinks(m->regions);
    st = appendLinks(regions, m->regions);
  }
  if (st == ST_OK) st = copyToolpath(cls, m);
  if (st == ST_OK) st = renewSnapshot(m);
  if (st != ST_OK) return st;
  stampBlocks(true, cls != nullptr, m);
  return ST_OK;
}

// The ring stores pointers to operations, so a node's data is the address of a Mop pointer and has
// to be read through once.
Mop *mopAt(const RingNode *node) { return *static_cast<Mop *const *>(node->data); }

}  // namespace

// Drilling, setup and turning types are listed by name; any other type that mopIsFourthAxis knows
// counts as milling. A new type of the first three groups must be added here, or it gets milling
// blocks as soon as mopIsFourthAxis lists it.
int mopGetClassOfType(int type) {
  switch (type) {
    case MOP_DRILLING:
    case MOP_TAPPING:
    case MOP_BORING:
    case MOP_REVERSE_BORING:
      return MOP_CLASS_DRILLING;
    case MOP_ROTATE_TABLE:
    case MOP_MACHINING_COORDINATES:
    case MOP_TURN_MACHINE_ZERO:
      return MOP_CLASS_SETUP;
    case MOP_TURN_ROUGHING:
    case MOP_TURN_FINISHING:
    case MOP_TURN_GROOVE_ROUGHING:
    case MOP_TURN_PARTING_OFF:
    case MOP_TURN_THREADING:
    case MOP_TURN_GROOVE_FINISHING:
    case MOP_TURN_FOLLOW_CURVE:
      return MOP_CLASS_TURNING;
    case MOP_TURN_DRILLING:
    case MOP_TURN_TAPPING:
    case MOP_TURN_BORING:
    case MOP_TURN_REVERSE_BORING:
      return MOP_CLASS_TURN_DRILLING;
    default:
      return mopIsFourthAxis(type) >= 0 ? MOP_CLASS_MILLING : MOP_CLASS_UNKNOWN;
  }
}

int mopGetClass(const Mop *mop) { return mop ? mopGetClassOfType(mop->type) : MOP_CLASS_UNKNOWN; }

// The type is not checked against the function called. Blocks follow from the type, so cut and
// engRet are used only when it is a milling type.
int mopCreateMill(int type, const char *name, ToolRef *tool, const MillCutParams *cut,
                  const MillEngRetParams *engRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = millSources(cut, engRet, clearance, feeds);
  return createOperation(type, name, tool, s, regions, cls, out);
}

int mopCreateDrill(int type, const char *name, ToolRef *tool, const HoleCycleParams *holeCycle,
                   const HoleEngRetParams *holeEngRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                   const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = drillSources(holeCycle, holeEngRet, clearance, feeds);
  return createOperation(type, name, tool, s, regions, cls, out);
}

int mopCreateTurn(int type, const char *name, ToolRef *tool, const TurnCutParams *cut,
                  const TurnEngRetParams *engRet, const ClearancePlane *odClearance,
                  const ClearancePlane *idClearance, const ClearancePlane *faceClearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = turnSources(cut, engRet, odClearance, idClearance, faceClearance, feeds);
  return createOperation(type, name, tool, s, regions, cls, out);
}

// The toolpath is the only optional extra here: a table rotation gets no tool and no region list.
int mopCreateRotateTable(int type, const char *name, const RotateTableParams *rotateTable, const ClsList *cls,
                         Mop **out) {
  Sources s;
  s.rotateTable = rotateTable;
  return createOperation(type, name, nullptr, s, nullptr, cls, out);
}

// There is no toolpath argument, so the operation starts without a list, and mopGetChangedInputs
// does not count that as a change for frame setups.
int mopCreateCoordSystem(int type, const char *name, const PlaneFrame *frame, Mop **out) {
  Sources s;
  s.frame = frame;
  return createOperation(type, name, nullptr, s, nullptr, nullptr, out);
}

int mopUpdateMill(int type, const char *name, ToolRef *tool, const MillCutParams *cut,
                  const MillEngRetParams *engRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = millSources(cut, engRet, clearance, feeds);
  return updateOperation(type, name, tool, s, regions, false, cls, out);
}

int mopUpdateDrill(int type, const char *name, ToolRef *tool, const HoleCycleParams *holeCycle,
                   const HoleEngRetParams *holeEngRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                   const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = drillSources(holeCycle, holeEngRet, clearance, feeds);
  return updateOperation(type, name, tool, s, regions, false, cls, out);
}

int mopUpdateTurn(int type, const char *name, ToolRef *tool, const TurnCutParams *cut,
                  const TurnEngRetParams *engRet, const ClearancePlane *odClearance,
                  const ClearancePlane *idClearance, const ClearancePlane *faceClearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out) {
  const Sources s = turnSources(cut, engRet, odClearance, idClearance, faceClearance, feeds);
  return updateOperation(type, name, tool, s, regions, false, cls, out);
}

int mopUpdateRotateTable(int type, const char *name, const RotateTableParams *rotateTable, const ClsList *cls,
                         Mop **out) {
  Sources s;
  s.rotateTable = rotateTable;
  return updateOperation(type, name, nullptr, s, nullptr, false, cls, out);
}

// The true argument selects the frame-only branch of updateOperation. A null frame keeps the
// values of the existing one.
int mopUpdateCoordSystem(int type, const char *name, const PlaneFrame *frame, Mop **out) {
  Sources s;
  s.frame = frame;
  return updateOperation(type, name, nullptr, s, nullptr, true, nullptr, out);
}

// Makes an independent copy, except that the tool and the region curves are shared by pointer. The
// stamps are taken over instead of renewed, so pending changes in the source show in the copy as
// well.
int mopCopy(const Mop *source, Mop **out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  auto *m = static_cast<Mop *>(std::calloc(1, sizeof(Mop)));
  if (!m) return STATUS_ERR(ST_NO_MEMORY);
  std::memcpy(m->name, source->name, sizeof m->name);
  m->name[sizeof m->name - 1] = '\0';
  m->type = source->type;
  m->tool = source->tool;
  m->stamp = source->stamp;
  m->toolStamp = source->toolStamp;
  int st = ST_OK;
  // The check on the source is needed because allocBlock with a null source would still create a
  // zeroed block.
  if (source->millParams) st = allocBlock(&m->millParams, source->millParams);
  if (st == ST_OK && source->turnParams) st = allocBlock(&m->turnParams, source->turnParams);
  if (st == ST_OK && source->turnClearance) st = allocBlock(&m->turnClearance, source->turnClearance);
  if (st == ST_OK && source->holeCycle) st = allocBlock(&m->holeCycle, source->holeCycle);
  if (st == ST_OK && source->holeEngRet) st = allocBlock(&m->holeEngRet, source->holeEngRet);
  if (st == ST_OK && source->rotateTable) st = allocBlock(&m->rotateTable, source->rotateTable);
  if (st == ST_OK && source->frame) st = allocBlock(&m->frame, source->frame);
  if (st == ST_OK && mopGetClass(source) != MOP_CLASS_TURNING) st = allocBlock(&m->clearance, source->clearance);
  // Feeds and the region list are created even when the source has none, as are the clearance
  // block above for classes other than turning. Such blocks are zeroed, with stamp 0.
  if (st == ST_OK) st = allocBlock(&m->feeds, source->feeds);
  if (st == ST_OK) st = allocBlock(&m->regions, static_cast<const MopRegionList *>(nullptr));
  if (st == ST_OK && source->regions) {
    m->regions->stamp = source->regions->stamp;
    // Links are rebuilt one by one and not copied with the block, since a shared ring would be
    // freed by both operations.
    st = appendLinks(static_cast<const TraceListNode *>(source->regions->links), m->regions);
  }
  if (st == ST_OK && source->cls) {
    st = clsCopy(source->cls, &m->cls);
    if (st == ST_OK) m->cls->stamp = source->cls->stamp;   // the copy reports what its source reports
  }
  if (st == ST_OK && source->userLevels) st = arrayCopyElem(source->userLevels, &m->userLevels);
  // The copy starts with an empty snapshot; the source's snapshot is not carried over.
  if (st == ST_OK) st = stockSnapshotCreate(&m->snapshot);
  if (st != ST_OK) {
    mopFree(&m);
    return st;
  }
  *out = m;
  return ST_OK;
}

// Accepts null and an already cleared pointer, and clears the caller's pointer on success.
int mopFree(Mop **mop) {
  if (!mop || !*mop) return ST_OK;
  Mop *m = *mop;
  if (m->cls) {
    // The toolpath goes first because it is the one step whose failure is passed on: at that point
    // the other blocks are still there and *mop still points to the operation.
    const int st = clsFree(&m->cls);
    if (st != ST_OK) return st;
  }
  if (m->regions) {
    freeLinks(m->regions);
    std::free(m->regions);
  }
  std::free(m->clearance);
  std::free(m->feeds);
  std::free(m->millParams);
  std::free(m->holeCycle);
  std::free(m->holeEngRet);
  std::free(m->turnParams);
  std::free(m->turnClearance);
  std::free(m->rotateTable);
  std::free(m->frame);
  arrayFree(m->userLevels);
  stockSnapshotFree(&m->snapshot);
  std::free(m);
  *mop = nullptr;
  return ST_OK;
}

// Replaces the region links and gives the list a new stamp, while the operation's own stamp stays.
// With a newer stamp on the list, mopGetChangedInputs then reports the regions as changed. A null
// `first` empties the list.
int mopSetRegions(Mop *mop, const TraceListNode *first) {
  if (!mop) return STATUS_ERR(ST_BAD_ARGS);
  int st = allocBlock(&mop->regions, static_cast<const MopRegionList *>(nullptr));
  if (st != ST_OK) return st;
  // Links made from the operation's own list are built before the old links go.
  MopRegionList fresh{};
  st = appendLinks(first, &fresh);
  freeLinks(mop->regions);
  // The new ring changes hands here: `fresh` is a local without cleanup, so the operation now owns
  // the links.
  mop->regions->links = fresh.links;
  mop->regions->stamp = TRINextStamp();
  return st;
}

// The elements are pointers, not whole operations, which is why mopListAppend passes the address
// of its argument.
int mopListCreate(MopList **out) { return ringCreate(int(sizeof(Mop *)), out); }

int mopListAppend(Mop *mop, MopList *list) {
  if (!mop || !list) return STATUS_ERR(ST_BAD_ARGS);
  return ringAppend(list, &mop);
}

// Frees the operations along with the list, so an appended operation must not be freed elsewhere
// while it is still in the list.
int mopListFree(MopList **list) {
  if (!list || !*list) return ST_OK;
  if (const auto *first = static_cast<const RingNode *>((*list)->used)) {
    const RingNode *node = first;
    do {
      Mop *m = mopAt(node);
      mopFree(&m);
      // The node belongs to the ring and not to the operation, so it can still be read after
      // mopFree; the nodes go in ringFree afterwards.
      node = node->next;
    } while (node != first);
  }
  ringFree(list);
  return ST_OK;
}

int mopRestamp(Mop *mop) {
  if (!mop) return STATUS_ERR(ST_BAD_ARGS);
  const int stamp = TRINextStamp();
  if (mop->millParams) mop->millParams->cut.stamp = mop->millParams->engRet.stamp = stamp;
  if (mop->clearance) mop->clearance->stamp = stamp;
  if (mop->regions) mop->regions->stamp = stamp;
  if (mop->feeds) mop->feeds->stamp = stamp;
  mop->stamp = mop->toolStamp = stamp;
  // The toolpath needs exactly the operation's stamp, because any difference, older or newer, is
  // reported as a toolpath change.
  if (mop->cls) mop->cls->stamp = stamp;
  return ST_OK;
}

int mopListRestamp(MopList *list) {
  // An empty list must be caught here, since the loop below visits a node before it tests for the
  // end.
  if (!list || !list->used) return ST_OK;
  const auto *first = static_cast<const RingNode *>(list->used);
  const RingNode *node = first;
  do {
    if (Mop *m = mopAt(node)) mopRestamp(m);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Returns a set of MOP_CHANGED_ bits, 0 for nothing changed, a null operation or an unknown class.
// With the operation at stamp 42, a feeds block at 42 is up to date and one at 43 sets
// MOP_CHANGED_FEEDS.
int mopGetChangedInputs(const Mop *mop) {
  if (!mop) return 0;
  const int s = mop->stamp;
  const int cls = mopGetClass(mop);
  // Reads the stamp through an untyped pointer, so it must be the first int32 member of any block
  // passed here. A missing block counts as unchanged.
  auto newer = [s](const void *block) { return block && *static_cast<const int32_t *>(block) > s; };
  int bits = 0;
  // Unlike the inputs, the toolpath has to match exactly, and a missing one counts as changed: a
  // list older than the operation was not made from its present settings.
  const bool toolpathChanged = !mop->cls || mop->cls->stamp != s;
  // Among the setups only a table rotation can report changes; coordinate systems return 0.
  if (cls == MOP_CLASS_SETUP) {
    if (mop->type == MOP_ROTATE_TABLE) {
      if (newer(mop->rotateTable)) bits |= MOP_CHANGED_CUT;
      if (toolpathChanged) bits |= MOP_CHANGED_TOOLPATH;
    }
    return bits;
  }
  if (cls == MOP_CLASS_UNKNOWN) return 0;
  // A missing tool counts as changed. The tool record is checked as well as toolStamp, so an edit
  // of the tool itself shows in the operations that use it.
  if (!mop->tool || !mop->tool->tool || toolRecordStamp(mop->tool) > s || mop->toolStamp > s)
    bits |= MOP_CHANGED_TOOL;
  if (cls == MOP_CLASS_MILLING && mop->millParams) {
    if (mop->millParams->cut.stamp > s) bits |= MOP_CHANGED_CUT;
    if (mop->millParams->engRet.stamp > s) bits |= MOP_CHANGED_ENGRET;
  } else if (cls == MOP_CLASS_TURNING) {
    if (mop->turnParams && mop->turnParams->cut.stamp > s) bits |= MOP_CHANGED_CUT;
    if (mop->turnParams && mop->turnParams->engRet.stamp > s) bits |= MOP_CHANGED_ENGRET;
  } else {
    if (newer(mop->holeCycle)) bits |= MOP_CHANGED_CUT;
    if (newer(mop->holeEngRet)) bits |= MOP_CHANGED_ENGRET;
  }
  if (cls == MOP_CLASS_TURNING) {
    if (mop->turnClearance && (mop->turnClearance->outer.stamp > s || mop->turnClearance->inner.stamp > s ||
                               mop->turnClearance->face.stamp > s))
      bits |= MOP_CHANGED_CLEARANCE;
  } else if (newer(mop->clearance)) {
    bits |= MOP_CHANGED_CLEARANCE;
  }
  if (newer(mop->feeds)) bits |= MOP_CHANGED_FEEDS;
  if (newer(mop->regions)) bits |= MOP_CHANGED_REGIONS;
  if (toolpathChanged) bits |= MOP_CHANGED_TOOLPATH;
  return bits;
}

// Gives the highest stamp among the operation and the inputs its class uses, or -1 for null. A
// result above the operation's own stamp means that something in it is newer.
int mopGetNewestInputStamp(const Mop *mop) {
  if (!mop) return -1;
  int newest = mop->stamp;
  auto take = [&newest](int stamp) {
    if (stamp > newest) newest = stamp;
  };
  auto takeBlock = [&take](const void *block) {
    if (block) take(*static_cast<const int32_t *>(block));
  };
  // A frame setup is judged by its own stamp alone.
  if (mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) return newest;
  const int cls = mopGetClass(mop);
  if (cls != MOP_CLASS_SETUP && cls != MOP_CLASS_UNKNOWN && mop->tool && mop->tool->tool)
    take(toolRecordStamp(mop->tool));
  if (cls == MOP_CLASS_MILLING && mop->millParams) {
    take(mop->millParams->cut.stamp);
    take(mop->millParams->engRet.stamp);
  }
  if (cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING) {
    takeBlock(mop->holeCycle);
    takeBlock(mop->holeEngRet);
  }
  if (cls == MOP_CLASS_TURNING) {
    if (mop->turnParams) {
      take(mop->turnParams->cut.stamp);
      take(mop->turnParams->engRet.stamp);
    }
    if (mop->turnClearance) {
      take(mop->turnClearance->outer.stamp);
      take(mop->turnClearance->inner.stamp);
      take(mop->turnClearance->face.stamp);
    }
  }
  if (cls != MOP_CLASS_SETUP && cls != MOP_CLASS_UNKNOWN) {
    if (cls != MOP_CLASS_TURNING) takeBlock(mop->clearance);
    takeBlock(mop->feeds);
    takeBlock(mop->regions);
  }
  if (mop->type == MOP_ROTATE_TABLE) takeBlock(mop->rotateTable);
  if (mop->cls) take(mop->cls->stamp);
  return newest;
}

// Gives -1 for a null or empty list. The tool stamp taken is the one kept in the operation; the
// tool record itself is not read.
int mopListGetNewestStamp(const MopList *list) {
  int newest = -1;
  if (!list || !list->used) return newest;
  auto take = [&newest](int stamp) {
    if (stamp > newest) newest = stamp;
  };
  const auto *first = static_cast<const RingNode *>(list->used);
  const RingNode *node = first;
  do {
    if (const Mop *m = mopAt(node)) {
      take(m->stamp);
      take(m->toolStamp);
      const int cls = mopGetClass(m);
      if (cls == MOP_CLASS_MILLING && m->millParams) {
        take(m->millParams->cut.stamp);
        take(m->millParams->engRet.stamp);
      }
      if (cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING) {
        if (m->holeCycle) take(m->holeCycle->stamp);
        if (m->holeEngRet) take(m->holeEngRet->stamp);
      }
      if (cls == MOP_CLASS_MILLING || cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING) {
        if (m->clearance) take(m->clearance->stamp);
        if (m->feeds) take(m->feeds->stamp);
        if (m->regions) take(m->regions->stamp);
      }
      if (m->type == MOP_ROTATE_TABLE && m->rotateTable) take(m->rotateTable->stamp);
      if (m->cls) take(m->cls->stamp);
    }
    node = node->next;
  } while (node != first);
  return newest;
}

int mopHasSnapshot(const Mop *mop) { return mop && stockSnapshotIsValid(mop->snapshot) ? 1 : 0; }

// Without an operation, a toolpath or a valid snapshot the answer is 1. Otherwise the snapshot
// must be at least as new as both the operation and its list: at stamp 50 it is current for an
// operation at 48 and a list at 50, and stale once the list has 51.
int mopIsSnapshotStale(const Mop *mop) {
  if (!mop || !mop->cls || !stockSnapshotIsValid(mop->snapshot)) return 1;
  return mop->snapshot->stamp < mop->stamp || mop->snapshot->stamp < mop->cls->stamp ? 1 : 0;
}

// Gives the frame that a setup operation stands for: the stored one, or one worked out from the
// table angle and the machine's rotary axis. Only the second case needs the machine. *out is left
// untouched when the arguments are refused.
int mopGetSetupFrame(const MachineDef *machine, const Mop *mop, PlaneFrame *out) {
  if (!mop || !out) return STATUS_ERR(ST_BAD_ARGS);
  if ((mop->type == MOP_MACHINING_COORDINATES || mop->type == MOP_TURN_MACHINE_ZERO) && mop->frame) {
    *out = *mop->frame;
    return ST_OK;
  }
  if (mop->type != MOP_ROTATE_TABLE || !mop->rotateTable || !machine) return STATUS_ERR(ST_BAD_ARGS);
  double angle = mop->rotateTable->angle;
  if (mop->rotateTable->direction) angle = -angle;
  // Degrees to radians for std::cos and std::sin; 90 becomes about 1.5708.
  angle *= 0.017453292519943295;
  Matrix3 r;
  bsRotationMatrix(std::cos(angle), std::sin(angle), &machine->rotaryAxisA, &r);
  const Point3 &c = machine->rotaryCentreA;
  // The origin is chosen so that the rotary centre maps onto itself, because the table turns about
  // that point and not about zero. The rows of r are the new axes. With the centre at (10, 0, 0)
  // and rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) the origin is (10, -10, 0); going 10 along the new x
  // axis leads back to (10, 0, 0).
  out->origin.x = c.x - (r.m[0][0] * c.x + r.m[1][0] * c.y + r.m[2][0] * c.z);
  out->origin.y = c.y - (r.m[0][1] * c.x + r.m[1][1] * c.y + r.m[2][1] * c.z);
  out->origin.z = c.z - (r.m[0][2] * c.x + r.m[1][2] * c.y + r.m[2][2] * c.z);
  out->xAxis = {r.m[0][0], r.m[0][1], r.m[0][2]};
  out->yAxis = {r.m[1][0], r.m[1][1], r.m[1][2]};
  out->zAxis = {r.m[2][0], r.m[2][1], r.m[2][2]};
  return ST_OK;
}

void mopDrawTurnBoundary(const Mop *mop) {
  // A null operation ends here too, since mopGetClass gives the unknown class for it and the test
  // stops before `mop` is read.
  if (mopGetClass(mop) != MOP_CLASS_TURNING || !mop->regions || !mop->regions->links || !mop->turnParams) return;
  const TurnCutParams &cut = mop->turnParams->cut;
  if (!cut.useContainment) return;
  // The first frame axis is Z, the turning axis, and the second is X, the radius. With frame rows
  // (0, 0, 1) and (1, 0, 0), place(5, 20) gives the point (20, 0, 5).
  const Point3 xDir{0.0, 0.0, 1.0}, yDir{1.0, 0.0, 0.0};
  Matrix3 frame;
  if (bsFrameFromXY(&xDir, &yDir, &frame) != ST_OK) return;
  // (axial, radial) in the frame, in view coordinates.
  auto place = [&frame](double axial, double radial) {
    return Point3{axial * frame.m[0][0] + radial * frame.m[1][0], axial * frame.m[0][1] + radial * frame.m[1][1],
                  axial * frame.m[0][2] + radial * frame.m[1][2]};
  };
  const Point3 p1 = place(cut.containZ1, cut.containX1), p2 = place(cut.containZ2, cut.containX2);
  displayFeedbackMarkerColored(2, &p1);   // start marker, green
  displayFeedbackMarkerColored(0, &p2);   // end marker, red
  if (mop->type != MOP_TURN_ROUGHING) return;
  // The corners run round the rectangle, with p1 and p2 opposite each other, so that neighbours in
  // the array share an edge. For (Z, X) limits (0, 10) and (-30, 25) they are (0, 10), (-30, 10),
  // (-30, 25), (0, 25); the modulo joins the last to the first.
  const Point3 corners[4] = {p1, place(cut.containZ2, cut.containX1), p2, place(cut.containZ1, cut.containX2)};
  for (int i = 0; i < 4; ++i) displayFeedbackLineColored(-1, &corners[i], &corners[(i + 1) % 4]);
}

// Copies the text before the first `ch` and returns 1, also when it had to be cut to fit. If `ch`
// does not occur it returns 0 and leaves dst as it was.
int mopCopyUntilChar(const char *src, int ch, char *dst, size_t dstSize) {
  if (!src || !dst || dstSize == 0) return 0;
  const char *stop = std::strchr(src, ch);
  // strchr finds the terminator when asked for '\0', so that case is refused explicitly.
  if (!stop || ch == '\0') return 0;
  size_t n = size_t(stop - src);
  // For "T12;rough", ';' and a dstSize of 3, n drops from 3 to 2 and dst becomes "T1".
  if (n > dstSize - 1) n = dstSize - 1;
  // memmove allows dst and src to overlap, so a text can be shortened in place.
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return 1;
}

void mopStripNewline(char *s) {
  if (!s) return;
  // Removes the whole run of line ends at the tail, in any order: "ab\r\n" goes from length 4 to
  // 2. Line ends inside the text stay.
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
}

void mopToUpper(char *s) {
  if (!s) return;
  for (; *s; ++s) {
    // The character functions are undefined for negative values, which a plain char may hold for
    // non-ASCII bytes; hence the cast. Which letters are changed depends on the current C locale.
    const auto c = static_cast<unsigned char>(*s);
    if (std::isalpha(c)) *s = static_cast<char>(std::toupper(c));
  }
}
