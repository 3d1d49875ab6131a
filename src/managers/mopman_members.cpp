// The 2 1/2-axis, hole-pocketing, thread-milling, engraving, reverse-post, rotate-table and
// 4th-axis commands: handlers, the modeless and modal creates, the generators and the rotary
// set-up check.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/TRI.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "milling/Path2.h"
#include "milling/Path4.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "model/CToolMan.h"

namespace {

// One command of this file: its sheet's help id, whether the sheet is modal, and whether its
// handler checks the regions.
struct Member {
  int command;
  int type;
  // Read only for modal commands, through RunModal; the modeless rows hold 0.
  int helpId;
  bool modal;
  // False does not mean that regions are optional: hole pocketing and thread milling are checked
  // later, in CreateModalMilling, together with the tool.
  bool handlerChecksRegions;
};

// No command or type appears twice, so memberOf and commandOfType are exact inverses. A new row
// also needs a case in MopDrivers::RunMilling and one in RunMillingDriver, whose defaults refuse
// unknown types.
const Member kMembers[] = {
    {CMD_FACING_25, MOP_FACING_2D, 0, false, true},
    {CMD_POCKETING_25, MOP_POCKETING_2D, 0, false, true},
    {CMD_ADVANCED_POCKETING, MOP_ADVANCED_POCKETING, 0, false, true},
    {CMD_PROFILING_25, MOP_PROFILING_2D, 0, false, true},
    {CMD_ADVANCED_PROFILING, MOP_ADVANCED_PROFILING, 0, false, true},
    {CMD_REMACHINING, MOP_REMACHINING, 0, false, false},
    {CMD_ENGRAVING, MOP_ENGRAVING, 0, false, true},
    {CMD_HOLE_POCKETING, MOP_HOLE_POCKETING, 1297, true, false},
    {CMD_THREAD_MILLING, MOP_THREAD_MILLING, 1309, true, false},
    {CMD_REVERSE_POST, MOP_REVERSE_POST, 1256, true, false},
    {CMD_ROTATE_TABLE, MOP_ROTATE_TABLE, 1263, true, false},
    {CMD_FOURTH_AXIS_PARALLEL, MOP_FOURTH_AXIS_PARALLEL, 399, true, false},
    {CMD_FOURTH_AXIS_ENGRAVING, MOP_FOURTH_AXIS_ENGRAVING, 1272, true, true},
};

// The first tolerance decides whether the rotary centre lies on a main axis and which side of the
// part is longer; the coarser second one compares the part's centre with the rotary centre.
constexpr double kAxisTolerance = 1e-6;
constexpr double kAlignTolerance = 0.001;

const Member *memberOf(int commandId) {
  for (const Member &m : kMembers) {
    if (m.command == commandId) return &m;
  }
  return nullptr;
}

int commandOfType(int type) {
  for (const Member &m : kMembers) {
    if (m.type == type) return m.command;
  }
  return 0;
}

// A region list without links counts as no regions, as when the last region was removed from an
// operation.
bool hasRegions(const MopRegionList *regions) { return regions && regions->links; }

const TraceListNode *firstLink(const MopRegionList *regions) {
  return regions ? static_cast<const TraceListNode *>(regions->links) : nullptr;
}

// Null for a missing tool and for one of another kind, whose tool pointer must not be read as a
// MillTool. The engraving drivers therefore get the ToolRef instead.
MillTool *millToolOf(ToolRef *tool) {
  return tool && tool->kind == TOOL_KIND_MILL ? static_cast<MillTool *>(tool->tool) : nullptr;
}

// Types whose new toolpath gets the output settings.
bool takesOutputSettings(int type) {
  switch (type) {
    case MOP_FACING_2D:
    case MOP_POCKETING_2D:
    case MOP_ADVANCED_POCKETING:
    case MOP_PROFILING_2D:
    case MOP_ADVANCED_PROFILING:
    case MOP_REMACHINING:
    case MOP_ENGRAVING:
    case MOP_HOLE_POCKETING:
    case MOP_THREAD_MILLING: return true;
    default: return false;
  }
}

// Types whose generator needs regions.
bool generatorNeedsRegions(int type) {
  // Reverse post, 4th-axis parallel and rotate table are also the modal creates that do not ask
  // for regions, so an operation they made without any can be generated again.
  return type != MOP_REVERSE_POST && type != MOP_FOURTH_AXIS_PARALLEL && type != MOP_ROTATE_TABLE;
}

// "Determine using 3D Model", the profiling cut start side, sits in the word at offset 52.
int32_t sideFromModel(const MillCutParams &cut) {
  int32_t v = 0;
  // The word is copied out of the raw bytes, which avoids reading the block through a pointer of
  // the wrong type.
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(&cut) + 52, sizeof v);
  return v;
}

// The first line of a prompt.
void firstLineOfPrompt(int commandId, char *out, size_t size) {
  // Gives an empty text for an unknown command. A prompt of two lines "A" and "B" gives "A", cut
  // to fit the buffer and always terminated if size is not zero.
  int count = 0;
  const MopCommandEntry *table = CMopMan::CommandTable(&count);
  const char *prompt = "";
  for (int i = 0; i < count; ++i) {
    if (table[i].commandId == commandId) prompt = table[i].prompt;
  }
  const char *brk = std::strchr(prompt, '\n');
  const size_t n = brk ? static_cast<size_t>(brk - prompt) : std::strlen(prompt);
  std::snprintf(out, size, "%.*s", static_cast<int>(n), prompt);
}

// Ties the cursor to a scope, so the early error returns of the creates end it too. Copying is
// disabled because a copy would end the same wait twice. The document must not be null.
struct WaitCursor {
  MopDocument *doc;
  explicit WaitCursor(MopDocument *d) : doc(d) { doc->BeginWaitCursor(); }
  ~WaitCursor() { doc->EndWaitCursor(); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The real drivers.

int MopDrivers::BuildProjectionMode(int mode, double intol, double outol, double stock, MillTool *tool, GeomSet *part,
                                    Proj **proj) {
  return projBuild(mode, intol, outol, stock, tool, part, proj);
}

// Picks the path function by type and passes on just the arguments it takes. The 2 1/2-axis area
// and profile types get proj, the address of the manager's projection pointer; reverse post and
// the 4th-axis types get projection, which the caller has built beforehand or left null.
int MopDrivers::RunMilling(const MillDriverArgs &a) {
  switch (a.type) {
    case MOP_FACING_2D:
      return Path2Facing(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.proj, a.regions, a.cls);
    case MOP_POCKETING_2D:
      return Path2Pocketing(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.proj, a.regions, a.cls);
    case MOP_ADVANCED_POCKETING:
      return Path2AdvancedPocketing(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.proj,
                                    a.regions, a.cls);
    case MOP_PROFILING_2D:
      return Path2Profiling(a.modelProbe, a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.proj,
                            a.regions, a.cls);
    case MOP_ADVANCED_PROFILING:
      return Path2AdvancedProfiling(a.modelProbe, a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance,
                                    a.proj, a.regions, a.cls);
    case MOP_REMACHINING:
      return Path2Remachining(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.proj, a.regions,
                              a.cls);
    case MOP_ENGRAVING:
      return Path2Engraving(a.stock, a.part, a.curves, a.toolRef, a.cut, a.engRet, a.clearance, a.regions, a.cls);
    case MOP_HOLE_POCKETING:
      return Path2HolePocketing(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.regions, a.cls);
    case MOP_THREAD_MILLING:
      return Path2ThreadMilling(a.stock, a.part, a.curves, a.tool, a.cut, a.engRet, a.clearance, a.regions, a.cls);
    case MOP_REVERSE_POST:
      return pathReversePost(a.source, a.projection, a.cut, a.engRet, a.clearance, a.regions, a.cls);
    case MOP_ROTATE_TABLE: return pathRotateTable(a.axisFlag, &a.centre, a.rotateTable, a.cls);
    case MOP_FOURTH_AXIS_PARALLEL:
      return Path4ParallelFinishing(a.stock, a.projection, a.axisFlag, &a.centre, a.cut, a.engRet, a.clearance,
                                    a.regions, a.cls);
    case MOP_FOURTH_AXIS_ENGRAVING:
      return Path4Engraving(a.stock, a.part, a.curves, a.projection, a.toolRef, a.axisFlag, &a.centre, a.cut,
                            a.engRet, a.clearance, a.regions, a.cls);
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
}

int MopDrivers::ReadToolpathFile(const char *path, int metric, const char *operationName, const char *toolName,
                                 const ToolRef *tool, const double origin[3], const double matrix[9], ClsList **out) {
  // The casts read 3 and 9 consecutive doubles as a point and a matrix, so Point3 and Matrix3 must
  // keep exactly that layout.
  return pathReadToolpathFile(path, metric, operationName, toolName, tool, reinterpret_cast<const Point3 *>(origin),
                              reinterpret_cast<const Matrix3 *>(matrix), out);
}

int MopDrivers::WriteSelection(Proj *proj, const MillEngRetParams *engRet, double clearanceZ, Ring *picked,
                               ClsList *cls, int *changed) {
  return pathoutputWriteSelection(proj, engRet, clearanceZ, picked, cls, changed);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void CMopMan::On25AxisFacing() { RunMemberHandler(CMD_FACING_25); }
void CMopMan::On25AxisPocketing() { RunMemberHandler(CMD_POCKETING_25); }
void CMopMan::OnAdvancedPocketing() { RunMemberHandler(CMD_ADVANCED_POCKETING); }
void CMopMan::On25AxisProfiling() { RunMemberHandler(CMD_PROFILING_25); }
void CMopMan::OnAdvancedProfiling() { RunMemberHandler(CMD_ADVANCED_PROFILING); }
void CMopMan::OnReMachineWithSmallerTool() { RunMemberHandler(CMD_REMACHINING); }
void CMopMan::OnEngraving() { RunMemberHandler(CMD_ENGRAVING); }
void CMopMan::OnHolePocketing() { RunMemberHandler(CMD_HOLE_POCKETING); }
void CMopMan::OnThreadMilling() { RunMemberHandler(CMD_THREAD_MILLING); }
void CMopMan::OnReversePost() { RunMemberHandler(CMD_REVERSE_POST); }
void CMopMan::OnRotateTable() { RunMemberHandler(CMD_ROTATE_TABLE); }
void CMopMan::On4thAxisParallelFinishing() { RunMemberHandler(CMD_FOURTH_AXIS_PARALLEL); }
void CMopMan::On4thAxisEngraving() { RunMemberHandler(CMD_FOURTH_AXIS_ENGRAVING); }

// Common course of the handlers: take the defaults for the current unit, check the regions where
// the table says so, then create the operation. Modeless commands end with their sheet's creation;
// modal ones come back with an operation that is labelled, announced and made active here. A
// result of -2 means the user has already seen a message.
void CMopMan::RunMemberHandler(int commandId) {
  const Member *m = memberOf(commandId);
  if (!doc_ || !m) return;
  Guard([&] {
    const int u = doc_->UnitMode();
    const int type = m->type;
    MillCutParams *cut = DefaultCut(type, u);
    MillEngRetParams *engRet = DefaultEngRet(type, u);
    // 4th-axis parallel has a clearance plane of its own; 4th-axis engraving shares the current
    // one with the other types.
    ClearancePlane *clearance =
        type == MOP_FOURTH_AXIS_PARALLEL ? doc_->FourthAxisClearance(u) : doc_->CurrentClearance(u);
    MopFeeds *feeds = doc_->CurrentFeeds(u);
    MopRegionList *regions = doc_->SelectedRegions();
    if (m->handlerChecksRegions && !hasRegions(regions)) {
      doc_->MessageBox(MOP_MSG_NO_REGIONS);
      return -2;
    }
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    int generated = 0;
    // The null argument stands for no existing operation. Labelling and activation below are for
    // the modal commands alone.
    if (!m->modal) return CreateModelessMilling(commandId, cut, engRet, clearance, feeds, regions, nullptr, &generated);

    Mop *op = nullptr;
    // The manager holds two rotate-table blocks: unit 1 uses the second, any other value the
    // first.
    const int st = type == MOP_ROTATE_TABLE
                       ? CreateRotateTable(&rotateTable_[u == 1 ? 1 : 0], &op, &generated)
                       : CreateModalMilling(commandId, cut, engRet, clearance, feeds, regions, &op, &generated);
    // Also the way out after a cancelled sheet, which returns ST_ABORTED without an operation.
    if (st != 0 || !op) return st;
    // Reverse post gets no program number.
    if (type != MOP_REVERSE_POST) FormatOperationLabel(op->partName, sizeof op->partName);
    op->type = type;
    // For these two types the operation is already active when the views hear of it; for the
    // others the views are told first.
    if (type == MOP_HOLE_POCKETING || type == MOP_THREAD_MILLING) {
      doc_->SetActiveOperation(op, 1);
      doc_->UpdateAllViews(MOP_HINT_OPERATION_ADDED, op);
    } else {
      doc_->UpdateAllViews(MOP_HINT_OPERATION_ADDED, op);
      doc_->SetActiveOperation(op, 1);
    }
    // Generating a table rotation changes the document's machining frame, whereas a merely saved
    // one leaves it alone. The frame starts with unit axes and a zero origin, so it is valid even
    // if GetOperationMcs writes nothing to it.
    if (generated && type == MOP_ROTATE_TABLE) {
      PlaneFrame frame{};
      frame.xAxis.x = frame.yAxis.y = frame.zAxis.z = 1.0;
      doc_->GetOperationMcs(op, &frame);
      doc_->SetMcsFrame(frame);
    }
    if (generated) doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    return 0;
  });
}

// ---------------------------------------------------------------------------------------------
// Checks.

int CMopMan::CheckToolAndRegions(bool millTool, bool regions, MopRegionList *list) {
  // Reports the first failing condition and returns -2, so the user sees one message at a time.
  // With millTool false a tool of any kind will do, but one must be active.
  ToolRef *tool = doc_->ActiveTool();
  if (!tool) {
    doc_->MessageBox(MOP_MSG_NO_TOOL);
    return -2;
  }
  if (millTool && tool->kind != TOOL_KIND_MILL) {
    doc_->MessageBox(MOP_MSG_NOT_MILL_TOOL);
    return -2;
  }
  if (regions && !hasRegions(list)) {
    doc_->MessageBox(MOP_MSG_NO_REGIONS);
    return -2;
  }
  return 0;
}

// 0 stands for the X axis and 1 for anything else, which the rest of the code treats as Y. The
// exact comparison works because CheckRotarySetup stores exactly 1 or 0.
int CMopMan::RotaryAxisFlag() { return doc_->Rotary()->axis.x != 1.0 ? 1 : 0; }

// The first call defines the rotary set-up from the part's box and asks nothing. Later calls keep
// the set-up and ask the user about each departure from the expected position; a refusal returns
// -2, an acceptance goes on to the next check.
int CMopMan::CheckRotarySetup(int checkCentre) {
  BBox box{};
  // Without a box the centre falls on the origin, and a new set-up gets the Y axis because neither
  // side is longer.
  if (!doc_->GetPartBoundingBox(&box)) box = BBox{0, 0, 0, 0, 0, 0};
  const Point3 centre{0.5 * (box.minX + box.maxX), 0.5 * (box.minY + box.maxY), 0.5 * (box.minZ + box.maxZ)};
  RotarySetup *rotary = doc_->Rotary();
  if (!rotary->defined) {
    rotary->defined = 1;
    rotary->centre = centre;
    // A part of 100 by 60 turns about X. One of 80 by 80 turns about Y, since X must be longer by
    // more than the tolerance.
    const bool longerInX = (box.maxX - box.minX) - (box.maxY - box.minY) > kAxisTolerance;
    rotary->axis = longerInX ? Point3{1, 0, 0} : Point3{0, 1, 0};
    return 0;
  }
  // A rotary axis along Y lies on the machine's Y axis when x and z of its centre are zero; the
  // position along Y is free. The other branch does the same for X with y and z.
  if (rotary->axis.x != 1.0) {
    if (std::fabs(rotary->centre.x) > kAxisTolerance || std::fabs(rotary->centre.z) > kAxisTolerance) {
      if (!doc_->AskYesNo(MOP_MSG_ROTARY_NOT_ON_Y)) return -2;
    }
  } else if (std::fabs(rotary->centre.y) > kAxisTolerance || std::fabs(rotary->centre.z) > kAxisTolerance) {
    if (!doc_->AskYesNo(MOP_MSG_ROTARY_NOT_ON_X)) return -2;
  }
  if (checkCentre) {
    const double dx = centre.x - rotary->centre.x, dy = centre.y - rotary->centre.y, dz = centre.z - rotary->centre.z;
    // Only the difference along the rotary axis can lead to the question. With axis X, a part
    // centre of (50, 0, 0) and a rotary centre of (50, 0, 20), the distance is 20 but the offset
    // 0, so nothing is asked; at (40, 0, 20) the offset is 10 and the user is asked.
    const double offset = rotary->axis.x == 1.0 ? dx : dy;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > kAlignTolerance && std::fabs(offset) > kAlignTolerance) {
      if (!doc_->AskYesNo(MOP_MSG_ROTARY_NOT_ALIGNED)) return -2;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Modal pages.

void CMopMan::FillModalPages(int commandId, const MillCutParams *cut, const MillEngRetParams *engRet,
                             MopModalPages *pages) {
  *pages = MopModalPages{};
  pages->commandId = commandId;
  // The pages work on unpacked copies, so editing or cancelling the sheet leaves the caller's
  // blocks unchanged.
  pages->cut = millCutRead(*cut);
  pages->engRet = millEngRetRead(*engRet);
  const int u = doc_->UnitMode();
  if (commandId == CMD_THREAD_MILLING) {
    // The thread page has one set of values for both ends and is filled from the approach side;
    // StoreModalPages writes it back to both.
    pages->threadEngRet.linear = pages->engRet.approachOn != 0;
    pages->threadEngRet.length = pages->engRet.approachDistance;
    pages->threadEngRet.radial = pages->engRet.engageKind != 0;
    pages->threadEngRet.edgeClearance = pages->engRet.verticalApproach;
  } else if (commandId == CMD_REVERSE_POST) {
    LoadEntryExitPages(*engRet, &pages->entryExit);
  } else if (commandId == CMD_FOURTH_AXIS_PARALLEL) {
    // Unset values show the part's extent along the rotary axis and fractions of its height.
    BBox box{};
    const bool hasBox = doc_->GetPartBoundingBox(&box);
    const bool xAxis = RotaryAxisFlag() == 0;
    MillCutLayout &c = pages->cut;
    // -DBL_MAX and DBL_MAX mark unset limits. For an X axis and a part from 0 to 80 in X the page
    // shows 0 and 80; once confirmed, these numbers are stored and no longer follow the part.
    if (c.limit736 == -DBL_MAX) c.limit736 = hasBox ? (xAxis ? box.minX : box.minY) : 0.0;
    if (c.limit744 == DBL_MAX) c.limit744 = hasBox ? (xAxis ? box.maxX : box.maxY) : 0.0;
    const double height = hasBox ? box.maxZ - box.minZ : 0.0;
    // A part 40 high shows 10 for the top and 5 for the bottom.
    if (c.topZ == DBL_MAX) c.topZ = height / 4;
    if (c.bottomZ == -DBL_MAX) c.bottomZ = height / 8;
    pages->spinStep = u == 1 ? 1.0 : 0.1;
  }
}

void CMopMan::StoreModalPages(int commandId, const MopModalPages &pages, MillCutParams *cut,
                              MillEngRetParams *engRet) {
  // Counterpart of FillModalPages: packs the edited values into the caller's blocks, which must
  // still hold their old stamps on entry.
  MillCutLayout c = pages.cut;
  MillEngRetLayout e = pages.engRet;
  // The blocks' stamps are not page values.
  c.stamp = millCutRead(*cut).stamp;
  e.stamp = millEngRetRead(*engRet).stamp;
  // The file name is a fixed character array, and later code reads it as a terminated string.
  c.toolpathFile[sizeof c.toolpathFile - 1] = '\0';
  if (commandId == CMD_THREAD_MILLING) {
    const ThreadEngRetPageValues &t = pages.threadEngRet;
    // A length of 5 becomes both the approach and the departure distance, so an earlier difference
    // between the two ends is lost here.
    e.approachDistance = e.departureDistance = t.length;
    e.verticalApproach = e.retractVertical = t.edgeClearance;
    // The page knows only on and off. Another non-zero kind is shown as on and comes back as 3
    // here, or as 5 for the radial move.
    e.approachOn = e.departureOn = t.linear ? 3 : 0;
    e.engageKind = e.retractKind = t.radial ? 5 : 0;
  }
  millCutWrite(c, cut);
  millEngRetWrite(e, engRet);
  // Must follow millEngRetWrite, which would otherwise overwrite the entry and exit values with
  // the ones from before the edit.
  if (commandId == CMD_REVERSE_POST) StoreEntryExitPages(pages.entryExit, engRet);
}

// ---------------------------------------------------------------------------------------------
// Modal creates: hole pocketing, thread milling, reverse post and the two 4th-axis commands.

int CMopMan::CreateModalMilling(int commandId, MillCutParams *cut, MillEngRetParams *engRet,
                                ClearancePlane *clearance, MopFeeds *feeds, MopRegionList *regions, Mop **op,
                                int *generated) {
  *generated = 0;
  const Member *m = memberOf(commandId);
  // Rotate table is modal as well but has its own parameter block and its own create, so it is
  // refused here with the modeless commands.
  if (!m || !m->modal || m->type == MOP_ROTATE_TABLE || !cut || !engRet) return STATUS_ERR(ST_BAD_ARGS);
  const int type = m->type;
  int st = 0;
  // The conditions are checked before the sheet opens, so the user does not fill it in for
  // nothing.
  switch (type) {
    case MOP_HOLE_POCKETING:
    case MOP_THREAD_MILLING: st = CheckToolAndRegions(true, true, regions); break;
    case MOP_REVERSE_POST: st = CheckToolAndRegions(true, false, regions); break;
    case MOP_FOURTH_AXIS_PARALLEL:
      if (doc_->GetSurfaceCount() == 0) {
        doc_->MessageBox(MOP_MSG_NO_PART);
        return -2;
      }
      st = CheckToolAndRegions(true, false, regions);
      if (st == 0) st = CheckRotarySetup(1);
      break;
    // What remains is 4th-axis engraving: it takes any kind of tool, needs regions, and does not
    // compare the part's centre with the rotary centre.
    default:
      st = CheckToolAndRegions(false, true, regions);
      if (st == 0) st = CheckRotarySetup(0);
      break;
  }
  if (st != 0) return st;

  char caption[260];
  if (type == MOP_FOURTH_AXIS_PARALLEL || type == MOP_FOURTH_AXIS_ENGRAVING) {
    firstLineOfPrompt(commandId, caption, sizeof caption);
  } else {
    GetCommandDefaultName(commandId, caption, sizeof caption);
  }
  MopModalPages pages{};
  FillModalPages(commandId, cut, engRet, &pages);
  const int button = sheets_->RunModal(commandId, caption, m->helpId, &pages);
  // Any other button leaves both parameter blocks as they were.
  if (button != MOP_SHEET_GENERATE && button != MOP_SHEET_SAVE) return ST_ABORTED;

  WaitCursor wait(doc_);
  // The driver and the update work on local blocks, because cut and engRet may belong to the
  // operation being edited and must not change before the update.
  MillCutParams localCut = *cut;
  MillEngRetParams localEngRet = *engRet;
  StoreModalPages(commandId, pages, &localCut, &localEngRet);
  doc_->SetClearanceMaxima(clearance);
  char name[259];
  // An operation that is edited keeps its name; a new one gets the command's default.
  if (*op) {
    std::snprintf(name, sizeof name, "%s", (*op)->name);
  } else {
    GetCommandDefaultName(commandId, name, sizeof name);
  }
  // The values confirmed for a new operation become the defaults at once.
  const bool ownBlocks = *op && (*op)->millParams && cut == &(*op)->millParams->cut;
  if (!*op || !ownBlocks) {
    *cut = localCut;
    *engRet = localEngRet;
  }

  ToolRef *tool = doc_->ActiveTool();
  const ClsList *toolpath = nullptr;
  if (button == MOP_SHEET_GENERATE) {
    // The path is computed into the manager's working list. With Save the driver does not run, and
    // mopUpdateMill gets a null toolpath.
    st = RunMillingDriver(*op, type, name, tool, &localCut, &localEngRet, clearance, regions, &workCls_);
    toolpath = workCls_;
  }
  if (st == ST_OK) {
    st = mopUpdateMill(type, name, tool, &localCut, &localEngRet, clearance, feeds, firstLink(regions), toolpath, op);
  }
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  if (button == MOP_SHEET_GENERATE) *generated = 1;
  if (takesOutputSettings(type)) ApplyOutputSettings(*op);
  doc_->ResetSimulationStepper();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Rotate table.

int CMopMan::CreateRotateTable(RotateTableParams *block, Mop **op, int *generated) {
  *generated = 0;
  if (!block) return STATUS_ERR(ST_BAD_ARGS);
  char caption[260];
  firstLineOfPrompt(CMD_ROTATE_TABLE, caption, sizeof caption);
  MopModalPages pages{};
  pages.commandId = CMD_ROTATE_TABLE;
  pages.rotateTable = *block;   // the page works on a copy; the defaults are never written back
  // The page has its own row in kMembers, so memberOf cannot return null here.
  const int button = sheets_->RunModal(CMD_ROTATE_TABLE, caption, memberOf(CMD_ROTATE_TABLE)->helpId, &pages);
  if (button != MOP_SHEET_GENERATE && button != MOP_SHEET_SAVE) return ST_ABORTED;
  WaitCursor wait(doc_);
  // The stamp is not a page value, so the one of the defaults is put back whatever the sheet did
  // to it.
  pages.rotateTable.stamp = block->stamp;
  char name[259];
  if (*op) {
    std::snprintf(name, sizeof name, "%s", (*op)->name);
  } else {
    GetCommandDefaultName(CMD_ROTATE_TABLE, name, sizeof name);
  }
  int st = ST_OK;
  if (button == MOP_SHEET_GENERATE) {
    // A table rotation has no tool, hence the two null arguments. The list must exist before the
    // driver runs, since the driver writes into it.
    st = clsCreateForOperation(doc_->UnitMode(), name, nullptr, nullptr, reinterpret_cast<const Point3 *>(clsOrigin_),
                               reinterpret_cast<const Matrix3 *>(clsMatrix_), &workCls_);
    if (st == ST_OK) {
      MillDriverArgs args{};
      args.type = MOP_ROTATE_TABLE;
      args.axisFlag = RotaryAxisFlag();
      args.centre = doc_->Rotary()->centre;
      args.rotateTable = &pages.rotateTable;
      args.cls = workCls_;
      st = drivers_->RunMilling(args);
    }
    if (st == ST_OK) st = mopUpdateRotateTable(MOP_ROTATE_TABLE, name, &pages.rotateTable, workCls_, op);
  } else {
    st = mopUpdateRotateTable(MOP_ROTATE_TABLE, name, &pages.rotateTable, nullptr, op);
  }
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  if (button == MOP_SHEET_GENERATE) *generated = 1;
  doc_->ResetSimulationStepper();
  return 0;
}

int CMopMan::GenerateRotateTable(Mop *op) {
  if (!op || !op->rotateTable) return STATUS_ERR(ST_BAD_ARGS);
  // Writes straight into the operation's own toolpath, while CreateRotateTable goes through
  // workCls_. That is why the update below gets a null toolpath.
  int st = clsCreateForOperation(doc_->UnitMode(), op->name, nullptr, nullptr,
                                 reinterpret_cast<const Point3 *>(clsOrigin_),
                                 reinterpret_cast<const Matrix3 *>(clsMatrix_), &op->cls);
  if (st == ST_OK) {
    MillDriverArgs args{};
    args.type = MOP_ROTATE_TABLE;
    args.axisFlag = RotaryAxisFlag();
    args.centre = doc_->Rotary()->centre;
    args.rotateTable = op->rotateTable;
    args.cls = op->cls;
    st = drivers_->RunMilling(args);
  }
  if (st == ST_OK) st = mopUpdateRotateTable(MOP_ROTATE_TABLE, op->name, op->rotateTable, nullptr, &op);
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  // Operation and toolpath get the same stamp, taken after the last update, so neither looks older
  // than the other.
  const int stamp = TRINextStamp();
  if (op->cls) op->cls->stamp = stamp;
  op->stamp = stamp;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The drivers of the milling members, into *cls (made, cleared or replaced).

int CMopMan::RunMillingDriver(Mop *op, int type, const char *name, ToolRef *tool, MillCutParams *cut,
                              MillEngRetParams *engRet, const ClearancePlane *clearance, MopRegionList *regions,
                              ClsList **cls) {
  const int u = doc_->UnitMode();
  // Unpacked once for the choices made here; the drivers get the packed block itself.
  const MillCutLayout c = millCutRead(*cut);
  MillTool *mill = millToolOf(tool);
  const Point3 *origin = reinterpret_cast<const Point3 *>(clsOrigin_);
  const Matrix3 *matrix = reinterpret_cast<const Matrix3 *>(clsMatrix_);

  if (type == MOP_REVERSE_POST) {
    ClsList *read = nullptr;
    int st = drivers_->ReadToolpathFile(c.toolpathFile, u, name, toolNameOf(tool), tool, clsOrigin_, clsMatrix_, &read);
    if (st != ST_OK || !read) {
      clsFree(&read);
      // Running out of memory is passed on, while any other failure, or an empty result, is
      // reported as a missing toolpath.
      return st == ST_NO_MEMORY ? st : PATH_ST_NO_TOOLPATH;
    }
    // Projecting the file's path onto the model takes both surfaces and the option; otherwise the
    // path is used as it was read.
    if (doc_->GetSurfaceCount() > 0 && c.useModelDepth) {
      st = clsCreateForOperation(u, name, toolNameOf(tool), tool, origin, matrix, cls);
      GeomSet *part = nullptr;
      TraceList mcsRegions = nullptr;
      int transformed = 0;
      if (st == ST_OK) {
        st = PreparePartInMCS(op, doc_->GetPartGeom(), regions ? regions->links : nullptr, &part, &mcsRegions, *cls,
                              &transformed);
      }
      if (st == ST_OK) st = drivers_->BuildProjectionMode(0, c.intol, c.outol, c.stock, mill, part, &proj_);
      if (st == ST_OK) {
        MillDriverArgs args{};
        args.type = type;
        args.source = read;
        args.projection = proj_;
        args.cut = cut;
        args.engRet = engRet;
        args.clearance = clearance;
        args.regions = mcsRegions;
        args.cls = *cls;
        st = drivers_->RunMilling(args);
      }
      // Undoes PreparePartInMCS. It comes after the driver, which still uses the part and regions,
      // and needs the transformed flag set by the preparation.
      FreePartInMCS(transformed, &part, &mcsRegions);
      // In this branch the path read from the file was only the source for the new one in *cls.
      clsFree(&read);
      return st;
    }
    // The list that was read replaces the old one, which is freed first; ownership passes to *cls,
    // so read must not be freed here.
    clsFree(cls);
    *cls = read;
    return ST_OK;
  }

  int st = clsCreateForOperation(u, name, toolNameOf(tool), tool, origin, matrix, cls);
  if (st != ST_OK) return st;
  GeomSet *part = nullptr;
  TraceList mcsRegions = nullptr;
  int transformed = 0;
  st = PreparePartInMCS(op, doc_->GetPartGeom(), regions ? regions->links : nullptr, &part, &mcsRegions, *cls,
                        &transformed);
  if (st != ST_OK) return st;

  MillDriverArgs args{};
  args.type = type;
  args.stock = doc_->ActiveStock();
  args.part = part;
  args.curves = doc_->GetCurveGeom();
  args.tool = mill;
  args.toolRef = tool;
  args.cut = cut;
  args.engRet = engRet;
  args.clearance = clearance;
  // The address of the manager's projection pointer, which lets a 2 1/2-axis driver use the
  // projection built below. Types whose driver takes none set it back to null.
  args.proj = &proj_;
  args.regions = mcsRegions;
  args.cls = *cls;
  args.axisFlag = RotaryAxisFlag();
  args.centre = doc_->Rotary()->centre;

  MillTool *temporary = nullptr;
  switch (type) {
    case MOP_FACING_2D:
    case MOP_POCKETING_2D:
    case MOP_ADVANCED_POCKETING:
    case MOP_PROFILING_2D:
    case MOP_ADVANCED_PROFILING:
    case MOP_REMACHINING: {
      const bool profiling = type == MOP_PROFILING_2D || type == MOP_ADVANCED_PROFILING;
      if (profiling) args.modelProbe = StepValue(u);
      // Profiling may need the model for its start side even when the depth does not come from it.
      const bool useModel = c.useModelDepth || (profiling && sideFromModel(*cut));
      if (useModel && mill) {
        // A flat end mill smaller than the operation's tool measures the model.
        const double r = std::min(StepValue(u), 0.5 * mill->radius);
        // If StepValue gives 1 and the tool's radius is 5, r is the smaller of 1 and 2.5, so the
        // sizes passed are 2, 5 and 10. With a tool radius of 1, r drops to 0.5.
        st = MTOOLCreate("Temporary", 1, 2 * r, 0, 5 * r, 10 * r, 0, 0, 0, 0, MTOOL_FLAT, 0, 0, nullptr, &temporary);
        if (st == ST_OK) {
          // The stock enters the projection for profiling only; the other types measure the bare
          // model.
          st = drivers_->BuildProjectionMode(0, c.intol, c.outol, profiling ? c.stock : 0.0, temporary, part, &proj_);
        }
      }
      break;
    }
    case MOP_ENGRAVING:
      // No stock or part; the curves stay so that an automatic clearance plane has a box to
      // measure from (the driver reads them for nothing else).
      args.stock = nullptr;
      args.part = nullptr;
      args.proj = nullptr;
      break;
    case MOP_HOLE_POCKETING:
    case MOP_THREAD_MILLING: args.proj = nullptr; break;
    case MOP_FOURTH_AXIS_PARALLEL:
      args.proj = nullptr;
      st = drivers_->BuildProjectionMode(1, c.intol, c.outol, c.stock, mill, part, &proj_);
      // Taken after the build, which may have put a new pointer into proj_. If the build failed,
      // the driver below is not run.
      args.projection = proj_;
      break;
    case MOP_FOURTH_AXIS_ENGRAVING:
      args.proj = nullptr;
      // Without this option the projection stays null and the engraving is not taken from the
      // model.
      if (c.useModelDepth) {
        st = drivers_->BuildProjectionMode(1, c.intol, c.outol, c.stock, mill, part, &proj_);
        args.projection = proj_;
      }
      break;
    default: st = STATUS_ERR(ST_BAD_ARGS); break;
  }
  if (st == ST_OK) st = drivers_->RunMilling(args);
  // Freed only after the driver has run, because the projection was built with this tool. Both
  // releases are reached on a failed build or driver as well.
  MTOOLFree(&temporary);
  FreePartInMCS(transformed, &part, &mcsRegions);
  return st;
}

// Computes the operation again from its own stored tool, parameters and regions, without a sheet
// and independently of the active tool and the defaults.
int CMopMan::GenerateMilling(Mop *op) {
  if (!op || !op->millParams) return STATUS_ERR(ST_BAD_ARGS);
  const int type = op->type;
  if (generatorNeedsRegions(type) && !hasRegions(op->regions)) {
    doc_->MessageBox(MOP_MSG_NO_REGIONS);
    return -2;
  }
  MillCutParams *cut = &op->millParams->cut;
  MillEngRetParams *engRet = &op->millParams->engRet;
  // The operation's own toolpath is the target here, so mopUpdateMill below gets a null toolpath
  // instead of a second list.
  int st = RunMillingDriver(op, type, op->name, op->tool, cut, engRet, op->clearance, op->regions, &op->cls);
  if (st == ST_OK) {
    st = mopUpdateMill(type, op->name, op->tool, cut, engRet, op->clearance, op->feeds, firstLink(op->regions), nullptr,
                       &op);
  }
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  // Applied once the update has succeeded, as in CreateModalMilling, so both ways of generating
  // end with the same settings.
  if (takesOutputSettings(type)) ApplyOutputSettings(op);
  // Taken after the last change, so that the toolpath and the operation agree and carry the newest
  // stamp.
  const int stamp = TRINextStamp();
  if (op->cls) op->cls->stamp = stamp;
  op->stamp = stamp;
  return 0;
}

// The command of a milling member's type (0 for another type).
int mopMemberCommandOfType(int type) { return commandOfType(type); }
