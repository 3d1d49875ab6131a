#include "commands/ArcCommands.h"
#include "commands/ChangeStartCmd.h"
#include "commands/CircleCommands.h"
#include "commands/GeometryCommand.h"
#include "commands/LatheProfileCommands.h"
#include "commands/LineCommands.h"
#include "commands/PointCommands.h"
#include "commands/RectangleCommands.h"
#include "model/CCommandRegistry.h"

namespace {

template <class Command>
void add(CCommandRegistry *registry, int commandId) {
  registry->Register(commandId, [](CommandContext *context, int id) -> CInteractiveCommand * {
    return new Command(context, id);
  });
}

} // namespace

// The ids are those the region target starts each command under.
void commandsRegister(CCommandRegistry *registry) {
  if (registry == nullptr) return;
  add<CLineSegmentCmd>(registry, 32997);
  add<CLineFromMidPointCmd>(registry, 33142);
  add<CArc3PointCmd>(registry, 32998);
  add<CArcStartEndPointCmd>(registry, 33239);
  add<CCircle3PointCmd>(registry, 33101);
  add<CCenterPointCmd>(registry, 33091);
  add<CCircleDiameterCmd>(registry, 33100);
  add<CCircleCenterRadiusCmd>(registry, 33099);
  add<CPointCmd>(registry, 33096);
  add<CMidPointCmd>(registry, 33090);
  add<CPointGridCmd>(registry, 33126);
  add<CPointsOnCurveCmd>(registry, 33235);
  add<CRectangleCmd>(registry, 33097);
  // The rounded rectangle runs under the rectangle's id, and the bar names it "Rectangle".
  registry->Register(33132, [](CommandContext *context, int) -> CInteractiveCommand * {
    return new CRoundedRectangleCmd(context, 33097);
  });
  add<CPolylineCmd>(registry, 33124);
  add<CBoundingRegionCmd>(registry, 33252);
  add<CChangeStartCmd>(registry, 33016);
  add<CConvertXYToZXCmd>(registry, 33342);
  add<CResolvePartRegionCmd>(registry, 33339);
  add<CSlicePartCmd>(registry, 33338);
}
