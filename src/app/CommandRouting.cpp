#include "app/CommandRouting.h"

#include "host/host.h"

#include <wx/event.h>

namespace {

constexpr int kBusyList[25] = {32774, 32775, 32790, 32777, 32778, 32779, 32776, 32844, 32842,
                               32849, 32786, 32787, 32846, 32789, 32878, 33010, 32814, 32874,
                               32872, 33001, 32815, 32926, 61464, 33151, 33164};

constexpr int kInitialTargets = 10;

}  // namespace

int WxCommandId(int commandId) {
  const int low = commandId & 0xFFFF;
  if (low >= 57344) {
    const int mapped = low - 57344 + 24576;
    // The band of the program's own commands 31232..31999 stays theirs: ids 64000..64767 have none.
    return mapped >= kOwnBandLow && mapped <= kOwnBandHigh ? -1 : mapped;
  }
  if (low >= 32768 && low < 40960) return low - 32768 + 16384;
  return low;
}

int CommandIdOfWx(int wxId) {
  if (wxId >= kOwnBandLow && wxId <= kOwnBandHigh) return wxId;
  if (wxId >= 24576 && wxId < 32768) return wxId - 24576 + 57344;
  if (wxId >= 16384 && wxId < 24576) return wxId - 16384 + 32768;
  return wxId;
}

int IsBusyListCommand(int id) {
  const int low = id & 0xFFFF;
  for (int known : kBusyList) {
    if (known == low) return 1;
  }
  return 0;
}

int CommandFilter::BusySwallows(int id, bool updateUI) const {
  if (!IsBusy()) return 0;
  const int low = id & 0xFFFF;
  if (IsBusyListCommand(low)) return 0;
  if (low == ID_ESC) {
    if (updateUI) return 1;
    if (!GetUserAbort()) {
      SetUserAbort();
      if (bell) bell();
    }
    return 0;
  }
  return 1;
}

int CommandFilter::PickingSwallows(int picking, int id) const {
  if (!picking) return 0;
  const int low = id & 0xFFFF;
  if (IsBusyListCommand(low) || low == ID_ESC) return 0;
  if (ding) ding();
  return 1;
}

CommandTargets::CommandTargets()
    : targets_(std::make_unique<wxEvtHandler *[]>(kInitialTargets)), capacity_(kInitialTargets) {}

CommandTargets::~CommandTargets() {
  for (int i = 0; i < count_; ++i) delete targets_[i];
}

int CommandTargets::Add(wxEvtHandler *target) {
  if (count_ == capacity_) {
    auto grown = std::make_unique<wxEvtHandler *[]>(std::size_t(capacity_) * 2);
    for (int i = 0; i < count_; ++i) grown[i] = targets_[i];
    targets_ = std::move(grown);
    capacity_ *= 2;
  }
  targets_[count_++] = target;
  return 1;
}

int CommandTargets::Dispatch(wxEvent &event) const {
  for (int i = 0; i < count_; ++i) {
    if (targets_[i] && targets_[i]->ProcessEventLocally(event)) return 1;
  }
  return 0;
}
