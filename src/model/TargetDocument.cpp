/*
 * Default answers that forward to the host's global functions of the same names.
 */
#include "model/TargetDocument.h"

#include "host/host.h"

bool TargetDocument::IsBusy() const { return ::IsBusy() != 0; }

void TargetDocument::ShowErrorCode(int code) { ::ShowErrorCode(code); }
