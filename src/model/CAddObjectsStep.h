#pragma once
// New objects added to the model as one undoable step: a command without input steps that, in
// its constructor, puts the objects into the model with one undo record and goes onto the
// history (an empty list records nothing and the command just ends).

#include "model/CInteractiveCommand.h"

class CAddObjectsStep : public CInteractiveCommand {
public:
  // The objects (curves and surfaces, not yet in the model) are added at once.
  CAddObjectsStep(CommandContext *context, const ObjectList &added);
};
