#include "app/ViewToggles.h"

#include "app/DocSettings.h"

namespace {

constexpr int kRedrawHint = 0;

void flip(int *value) { *value = *value != 0 ? 0 : 1; }

}  // namespace

bool viewToggleCommand(int id, const ToggleContext &context, DocSettings *s, int *hint) {
  *hint = -1;
  switch (id) {
    case ID_VIEW_SHADE_PART:
      flip(&s->shadingMode);
      *hint = kRedrawHint;
      return true;
    case ID_VIEW_HIDE_AXES:
      flip(&s->hideAxes);
      *hint = kRedrawHint;
      return true;
    case ID_VIEW_TOGGLE_TOOLPATH:
      if (context.hasToolpath) {
        flip(&s->hideToolpath);
        *hint = kRedrawHint;
      }
      return true;
    case ID_VIEW_HIDE_REGIONS:
      if (context.hasCurves) {
        flip(&s->hideRegions);
        *hint = kRedrawHint;
      }
      return true;
    case ID_VIEW_TOGGLE_GRID:
      // The view redraws itself (and the frame its status bar).
      if (context.hasMainFrame) flip(&s->hideGrid);
      return true;
    default:
      return false;
  }
}

bool viewToggleUpdate(int id, const ToggleContext &context, const DocSettings &s, ToggleUpdate *out) {
  *out = ToggleUpdate{};
  switch (id) {
    case ID_VIEW_SHADE_PART:
      out->enabled = context.hasSurfaces;
      return true;
    case ID_VIEW_HIDE_AXES:
      out->enabled = true;
      out->checkable = true;
      out->checked = s.hideAxes != 0;
      return true;
    case ID_VIEW_TOGGLE_TOOLPATH:
      out->enabled = context.hasToolpath;
      out->checkable = true;
      out->checked = s.hideToolpath == 0;
      return true;
    case ID_VIEW_HIDE_REGIONS:
      out->enabled = true;
      out->checkable = true;
      out->checked = s.hideRegions == 1;
      return true;
    case ID_VIEW_TOGGLE_GRID:
      out->enabled = context.hasMainFrame;
      out->checkable = true;
      out->checked = s.hideGrid == 0;
      return true;
    default:
      return false;
  }
}
