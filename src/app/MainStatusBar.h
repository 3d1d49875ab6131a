#pragma once
// The main window's status bar: the last message, the active tool, the simulation record, the
// eight snap switches the user toggles by clicking, the unit system and the cursor position.

#include "app/StatusPanes.h"

#include <functional>
#include <string>

#include <wx/statusbr.h>

class CMainStatusBar : public wxStatusBar {
public:
  // Creates the thirteen panes; the snap words start from the given values.
  CMainStatusBar(wxWindow *parent, int snapMode, int osnapMode);

  // Texts are shown as given (never read as a format), cut to what the pane holds.
  void SetMessageText(const std::string &text);
  void SetToolText(const std::string &text);
  void SetGotoText(int record);
  void SetUnitsText(int unitMode);
  void SetSnapMode(int mode);
  void SetOsnapMode(int mode);
  int GetSnapMode() const { return snapMode_; }
  int GetOsnapMode() const { return osnapMode_; }
  // The pane at a point of the bar, -1 for none.
  int PaneAt(const wxPoint &point) const;

protected:
  void DrawField(wxDC &dc, int i, int textHeight) override;

private:
  void OnLeftDown(wxMouseEvent &event);
  void OnMotion(wxMouseEvent &event);

  int snapMode_ = 0;
  int osnapMode_ = 0;
  int tipPane_ = -2;
};
