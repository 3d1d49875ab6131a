#include "dialogs/TurnToolInfo.h"

#include <algorithm>
#include <cstdint>

#include "core/numtext.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"

namespace {

const TurnToolInfoColumn kColumns[kTurnToolInfoColumns] = {
    {62142, "Name", 100},       {62227, "Tool Type", 80},    {1188, "Orientation", 25},
    {62143, "Radius", 80},      {132, "Nose Angle", 60},     {133, "Relief Angle", 80},
    {134, "Lead Angle", 80},    {62148, "Tool #", 80},       {62149, "Material", 80},
};

constexpr const char *kDegrees = " deg";

std::string angleText(double degrees) { return numtextString("%.4f%s", degrees, kDegrees); }

}  // namespace

const TurnToolInfoColumn &TurnToolInfoColumnAt(int index) {
  return kColumns[std::clamp(index, 0, kTurnToolInfoColumns - 1)];
}

int TurnToolInfoColumnWidth(int index, int titleLength, int averageCharWidth) {
  return std::max(TurnToolInfoColumnAt(index).defaultWidth, titleLength * averageCharWidth);
}

TurnToolInfoRow TurnToolInfoRowOf(const ToolRef *tool, int metric) {
  TurnToolInfoRow row;
  if (!tool || !tool->tool) return row;
  const char *unit = metric == 1 ? " mm" : " in";
  switch (tool->kind) {
    case TOOL_KIND_MILL: {
      const auto *t = static_cast<const MillTool *>(tool->tool);
      row.cells[0] = t->name;
      row.cells[1] = "MillTool";
      row.cells[3] = numtextString("%.4f%s", t->radius, unit);
      row.cells[7] = numtextString("%d", t->toolNumber);
      row.cells[8] = t->materialName;
      break;
    }
    case TOOL_KIND_DRILL: {
      const auto *t = static_cast<const DrillTool *>(tool->tool);
      row.cells[0] = t->name;
      row.cells[1] = "DrillTool";
      row.cells[2] = numtextString("%d%s", 0, kDegrees);
      row.cells[3] = numtextString("%.4f%s", t->radius, unit);
      row.cells[4] = row.cells[5] = row.cells[6] = angleText(0);
      row.cells[7] = numtextString("%d", t->toolNumber);
      row.cells[8] = t->materialName;
      break;
    }
    case TOOL_KIND_TURN: {
      const auto *t = static_cast<const TurnTool *>(tool->tool);
      row.cells[0] = t->name;
      row.cells[1] = "TurnTool";
      row.cells[2] = numtextString("%d%s", int(t->orientation), kDegrees);
      row.cells[3] = numtextString("%.4f%s", t->tipRadius, unit);
      row.cells[4] = angleText(t->tipAngle);
      row.cells[5] = angleText(t->reliefAngle);
      row.cells[6] = angleText(t->leadAngle);
      row.cells[7] = numtextString("%d", t->toolNumber);
      row.cells[8] = t->materialName;
      break;
    }
    default: break;
  }
  return row;
}

std::vector<TurnToolInfoRow> TurnToolInfoRows(const ToolVector &tools, int metric) {
  std::vector<TurnToolInfoRow> rows;
  rows.reserve(tools.size());
  for (const ToolPtr &t : tools) rows.push_back(TurnToolInfoRowOf(t.get(), metric));
  return rows;
}

TurnToolInfoPageSize TurnToolInfoPageSizeOf(int columnsWidth, int charWidth, int lineHeight, int rowHeight,
                                            int horizontalResolution, int verticalResolution) {
  TurnToolInfoPageSize size;
  size.width = columnsWidth + 8 * charWidth;
  if (horizontalResolution > 0)
    size.height = static_cast<int>(int64_t(size.width) * verticalResolution / horizontalResolution);
  size.rowSpace = size.height - 6 * lineHeight - rowHeight;
  return size;
}

void CutToolPageModel::Open(const std::vector<const ToolRef *> &millingTools) {
  tools_.clear();
  names.clear();
  for (const ToolRef *t : millingTools) {
    if (!t || t->kind != TOOL_KIND_MILL || !t->tool) continue;
    tools_.push_back(t);
    names.emplace_back(static_cast<const MillTool *>(t->tool)->name);
  }
  Select(tools_.empty() ? -1 : 0);
}

void CutToolPageModel::Select(int index) {
  if (index < 0 || index >= int(tools_.size())) {
    selected = -1;
    name = radius = cornerRadius = taperAngle = fluteLength = toolLength = std::string();
    return;
  }
  selected = index;
  const auto *t = static_cast<const MillTool *>(tools_[index]->tool);
  name = t->name;
  radius = numtextString("%f", t->radius);
  cornerRadius = numtextString("%f", t->cornerRadius);
  taperAngle = numtextString("%f", t->taperAngle);
  fluteLength = numtextString("%f", t->fluteLength);
  toolLength = numtextString("%f", t->length);
}
