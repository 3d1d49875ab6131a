/*
 * Keeps the state of the two overlays and works out what the view draws from it. Highlight entries
 * are copied in by Draw and turned into polylines by Spans on request, while the tool cursor
 * changes its position, axis and placement in place.
 */
#include "app/ViewOverlays.h"

#include "machining/cls.h"

void highlightSpanPolyline(const HighlightEntry &a, const HighlightEntry &b, std::vector<Point3> *out) {
  out->clear();
  out->push_back(a.point);
  if (a.record != nullptr && a.record != b.record) {
    // The records form a ring: a walk that comes back to a's record has not met b's.
    for (const ClsRecord *r = a.record->next; r != nullptr && r != a.record; r = r->next) {
      if ((r->type == CLS_GOTO || r->type == CLS_GOTO_AXIS) && r->payload != nullptr) {
        // Both payloads start with the position.
        const auto *p = static_cast<const ClsGoto *>(r->payload);
        out->push_back({p->x, p->y, p->z});
      }
      // Tested after the push, so b's own record still adds its position before b.point.
      if (r == b.record) break;
    }
  }
  out->push_back(b.point);
}

void CHighlightOverlay::Draw(const std::vector<HighlightEntry> *list) {
  entries.clear();
  if (list) entries = *list;
  shown = 1;
}

std::vector<std::vector<Point3>> CHighlightOverlay::Spans() const {
  std::vector<std::vector<Point3>> spans;
  if (!shown) return spans;
  // Comparing i + 1 keeps an empty list from wrapping below zero; five entries give two spans.
  for (size_t i = 0; i + 1 < entries.size(); i += 2) {
    spans.emplace_back();
    highlightSpanPolyline(entries[i], entries[i + 1], &spans.back());
  }
  return spans;
}

void CToolCursorOverlay::SetPlacement(const double frame[12]) {
  if (frame == nullptr) {
    placement = DisplayPlacement{};
    return;
  }
  placement.origin = {frame[0], frame[1], frame[2]};
  // Reads the axes as rows, in the layout that viewRotaryFrame writes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) placement.matrix.m[i][j] = frame[3 + 3 * i + j];
}

bool CToolCursorOverlay::MoveTo(const ToolCursorMove *data) {
  if (tool == nullptr) return false;
  if (data) {
    position = {data->position[0], data->position[1], data->position[2]};
    axis = {data->axis[0], data->axis[1], data->axis[2]};
    shown = 1;
  }
  return true;
}

bool CToolCursorOverlay::Erase() {
  // Read before shown is cleared, or the result would always be false.
  const bool was = Visible();
  shown = 0;
  return was;
}
