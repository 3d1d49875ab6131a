/*
 * Binds the geometry command classes to the ids that start them. A class name leads to a row of
 * the command table, the row gives a start id and a constructor id, and a factory goes into the
 * registry under the start id. Registering constructs no command; that waits until the factory is
 * called. The class name is the key between this list and the table, so both must spell it alike.
 */
#include "commands/ArcCommands.h"
#include "commands/ChangeStartCmd.h"
#include "commands/CircleCommands.h"
#include "commands/GeometryCommand.h"
#include "commands/LatheProfileCommands.h"
#include "commands/LineCommands.h"
#include "commands/PointCommands.h"
#include "commands/RectangleCommands.h"
#include "model/CCommandRegistry.h"
#include "model/GeometryCommandTable.h"

namespace {

// The command under the id its row of the geometry command table starts it with, constructed
// with the row's constructor id.
template <class Command>
void add(CCommandRegistry *registry, const char *commandClass) {
  const GeometryCommandRow *row = GeometryCommandTableFindClass(commandClass);
  // A name that matches no row leaves its command unregistered, without an error.
  if (row == nullptr) return;
  const int constructorId = GeometryCommandTableConstructorId(*row);
  registry->Register(GeometryCommandTableStartId(*row),
                     [constructorId](CommandContext *context, int /*id*/) -> CInteractiveCommand * {
                       // The constructor id was captured by value at registration. The id passed
                       // in at the call is ignored, since the row keeps the two ids apart.
                       return new Command(context, constructorId);
                     });
}

} // namespace

// A new command needs a line here as well as its row in the table.
void commandsRegister(CCommandRegistry *registry) {
  if (registry == nullptr) return;
  add<CLineSegmentCmd>(registry, "CLineSegmentCmd");
  add<CLineFromMidPointCmd>(registry, "CLineFromMidPointCmd");
  add<CArc3PointCmd>(registry, "CArc3PointCmd");
  add<CArcStartEndPointCmd>(registry, "CArcStartEndPointCmd");
  add<CCircle3PointCmd>(registry, "CCircle3PointCmd");
  add<CCenterPointCmd>(registry, "CCenterPointCmd");
  add<CCircleDiameterCmd>(registry, "CCircleDiameterCmd");
  add<CCircleCenterRadiusCmd>(registry, "CCircleCenterRadiusCmd");
  add<CPointCmd>(registry, "CPointCmd");
  add<CMidPointCmd>(registry, "CMidPointCmd");
  add<CPointGridCmd>(registry, "CPointGridCmd");
  add<CPointsOnCurveCmd>(registry, "CPointsOnCurveCmd");
  add<CRectangleCmd>(registry, "CRectangleCmd");
  add<CRoundedRectangleCmd>(registry, "CRoundedRectangleCmd");
  add<CPolylineCmd>(registry, "CPolylineCmd");
  add<CBoundingRegionCmd>(registry, "CBoundingRegionCmd");
  add<CChangeStartCmd>(registry, "CChangeStartCmd");
  add<CConvertXYToZXCmd>(registry, "CConvertXYToZXCmd");
  add<CResolvePartRegionCmd>(registry, "CResolvePartRegionCmd");
  add<CSlicePartCmd>(registry, "CSlicePartCmd");
}
