#pragma once
// The thin adapter that puts a model command target (a plain class with OnCommand and OnUpdate
// over its table of id, handler and update rule) into the frame's routing. The frame's target
// list owns the adapter; the adapter does not own the target. An adapter made with its target's
// lifetime token passes every command on once the token's owner is gone.

#include <memory>

#include <wx/event.h>

#include "app/CommandRouting.h"

template <class Target>
class ModelCommandTarget : public wxEvtHandler {
public:
  explicit ModelCommandTarget(Target *target) : target_(target) { BindHandlers(); }
  ModelCommandTarget(Target *target, std::weak_ptr<const void> owner)
      : target_(target), owner_(std::move(owner)), guarded_(true) {
    BindHandlers();
  }

private:
  void BindHandlers() {
    Bind(wxEVT_MENU, &ModelCommandTarget::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &ModelCommandTarget::OnUpdateUI, this);
  }
  Target *Live() const { return guarded_ && owner_.expired() ? nullptr : target_; }

  // An id the table does not hold goes on to the next target.
  void OnMenu(wxCommandEvent &event) {
    Target *target = Live();
    if (target == nullptr || !target->OnCommand(CommandIdOfWx(event.GetId()))) event.Skip();
  }
  void OnUpdateUI(wxUpdateUIEvent &event) {
    bool enabled = true;
    Target *target = Live();
    const int id = CommandIdOfWx(event.GetId());
    if (target != nullptr && target->OnUpdate(id, &enabled)) {
      event.Enable(enabled);
      // Targets that check the buttons of running commands do so on checkable items only.
      if constexpr (requires(const Target &t) { t.IsChecked(id); }) {
        if (event.IsCheckable()) event.Check(target->IsChecked(id));
      }
    } else {
      event.Skip();
    }
  }

  Target *target_;
  std::weak_ptr<const void> owner_;
  bool guarded_ = false;
};
