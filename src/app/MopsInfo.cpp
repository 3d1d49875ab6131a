/*
 * Turns a list of operations into the text rows of a table, and works out the column widths and
 * printed page size for it. The rows fill six cells in the order of kColumns, so the two must
 * change together. Nothing is drawn here.
 */
#include "app/MopsInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/numtext.h"
#include "machining/cls_display.h"
#include "machining/cls_instance.h"
#include "model/CToolMan.h"

namespace {

constexpr MopsInfoColumn kColumns[kMopsInfoColumns] = {
    {"Name", 140}, {"Status", 70}, {"Tool ", 100}, {"Cut Feed", 90}, {"# of GOTOs", 80}, {"Machine Time", 80},
};

}  // namespace

// An index out of range gives the nearest end column instead of reading past the array.
const MopsInfoColumn &mopsInfoColumn(int index) { return kColumns[std::clamp(index, 0, kMopsInfoColumns - 1)]; }

int mopsInfoColumnWidth(int index, int averageCharWidth) {
  const MopsInfoColumn &column = mopsInfoColumn(index);
  // With an average character width of 8, "Machine Time" needs 12 * 8 = 96 and exceeds its minimum
  // of 80, while "Name" needs 32 and keeps 140.
  return std::max(column.minimumWidth, static_cast<int>(std::strlen(column.title)) * averageCharWidth);
}

std::vector<MopsInfoRow> mopsInfoRows(const std::vector<Mop *> &ops, int metric, double *totalMinutes) {
  std::vector<MopsInfoRow> rows;
  // Two more than the operations: the blank row and the total.
  rows.reserve(ops.size() + 2);
  double total = 0.0;
  for (const Mop *op : ops) {
    if (!op) continue;
    MopsInfoRow row;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    row.cells[0] = std::string(op->name, strnlen(op->name, sizeof op->name));
    row.cells[1] = mopGetChangedInputs(op) ? "Dirty" : "Clean";
    row.cells[2] = op->tool ? toolNameOf(op->tool) : "No Tool";
    if (op->feeds) {
      const char *unit = metric == 1 ? (op->feeds->feedPerRevolution ? " mm/rev" : " mm/min")
                                     : (op->feeds->feedPerRevolution ? " in/rev" : " in/min");
      row.cells[3] = numtextString("%.2f", op->feeds->cutFeed) + unit;
    } else {
      row.cells[3] = "0.0";
    }
    if (op->cls) {
      row.cells[4] = numtextString("%d", clsCountMoves(op->cls));
      if (op->feeds) {
        double minutes = 0.0;
        // A time that cannot be computed counts as zero in both the row and the total.
        if (clsComputeMachiningTime(metric, op->feeds, op->cls, &minutes) != 0) minutes = 0.0;
        total += minutes;
        row.cells[5] = numtextString("%.2f min", minutes);
      } else {
        row.cells[5] = "0.0 min";
      }
    }
    rows.push_back(std::move(row));
  }
  rows.emplace_back();
  MopsInfoRow last;
  last.cells[4] = "Total";
  last.cells[5] = numtextString("%.2f min", total);
  rows.push_back(std::move(last));
  if (totalMinutes) *totalMinutes = total;
  return rows;
}

// The page keeps the device's proportions, rounded to nearest. Columns of 560 and characters of 10
// give a width of 640; on a 1000 by 1414 device the height is 904.96, so 905.
MopsInfoPageSize mopsInfoPageSize(int columnsWidth, int charWidth, int charHeight, int rowHeight, int deviceWidth,
                                  int deviceHeight) {
  MopsInfoPageSize size;
  size.width = columnsWidth + 8 * charWidth;
  if (deviceWidth > 0) {
    // Multiplied in 64 bits, since width times device height could overflow an int.
    const int64_t product = int64_t(size.width) * deviceHeight;
    size.height = static_cast<int>((product + deviceWidth / 2) / deviceWidth);
  }
  size.usableHeight = size.height - 6 * charHeight - rowHeight;
  return size;
}
