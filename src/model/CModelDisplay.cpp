#include "model/CModelDisplay.h"

#include "host/StringTable.h"
#include "model/MObject.h"

namespace {
struct TypeName {
  int bit;
  int stringId;
};
// In order of precedence: the most specific shape first.
constexpr TypeName kTypeNames[] = {
    {MODEL_TYPE_POINT, 62562},    {MODEL_TYPE_ARC, 62564},   {MODEL_TYPE_CIRCLE, 62565},
    {MODEL_TYPE_LINE, 62563},     {MODEL_TYPE_POLYLINE, 62567}, {MODEL_TYPE_CURVE, 62566},
    {MODEL_TYPE_PLANE, 62568},    {MODEL_TYPE_SURFACE, 62181},
};
}  // namespace

std::string CModelDisplay::GetTypeName(int type) {
  for (const TypeName &entry : kTypeNames) {
    if ((type & entry.bit) != 0) {
      return StringTableGet(entry.stringId);
    }
  }
  return "";
}

void CModelDisplay::GetDrawingAttributes(DrawingAttributes *out) const {
  out->startPoints = 0;
  out->directions = 0;
  out->tolerance = g_toleranceTable.values[7];
}
