#pragma once
// The thin adapter that puts a model command target (a plain class with OnCommand and OnUpdate
// over its table of id, handler and update rule) into the frame's routing. The frame's target
// list owns the adapter; the adapter does not own the target.

#include <wx/event.h>

#include "app/CommandRouting.h"

template <class Target>
class ModelCommandTarget : public wxEvtHandler {
public:
  explicit ModelCommandTarget(Target *target) : target_(target) {
    Bind(wxEVT_MENU, &ModelCommandTarget::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &ModelCommandTarget::OnUpdateUI, this);
  }

private:
  // An id the table does not hold goes on to the next target.
  void OnMenu(wxCommandEvent &event) {
    if (!target_->OnCommand(CommandIdOfWx(event.GetId()))) event.Skip();
  }
  void OnUpdateUI(wxUpdateUIEvent &event) {
    bool enabled = true;
    if (target_->OnUpdate(CommandIdOfWx(event.GetId()), &enabled)) {
      event.Enable(enabled);
    } else {
      event.Skip();
    }
  }

  Target *target_;
};
