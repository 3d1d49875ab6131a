#pragma once
// The one table of the geometry commands: class, command target, command id (its button), the
// id the command is constructed with, the name the command bar shows and which hidden objects
// its handler shows first. The command targets read their rows from it and the commands'
// registration finds the id each class starts under in it.

// The command target that creates a command.
enum GeometryCommandTarget : int {
  GEOMETRY_TARGET_REGION = 0,   // CRegionMan
  GEOMETRY_TARGET_SURFACE = 1,  // CSurfaceMan
};

// What the handler shows before it starts the command.
enum GeometryCommandShows : int {
  GEOMETRY_SHOWS_NOTHING = 0,
  GEOMETRY_SHOWS_REGIONS = 1,  // clears the document's HideRegions
  GEOMETRY_SHOWS_PART = 2,     // clears the document's HidePart
};

struct GeometryCommandRow {
  const char *commandClass;
  int target;         // GeometryCommandTarget
  int id;             // the command id of the button
  int constructorId;  // the id given to the constructor; 0: the command id
  const char *name;   // the part after the newline of the command id's status string
  int shows;          // GeometryCommandShows
};

// Number of rows (53) and the row of an index in [0, count); null outside.
int GeometryCommandTableCount();
const GeometryCommandRow *GeometryCommandTableRow(int index);
// The row of a command id or of a class name; null when none.
const GeometryCommandRow *GeometryCommandTableFind(int id);
const GeometryCommandRow *GeometryCommandTableFindClass(const char *commandClass);
// The id the command is constructed with.
int GeometryCommandTableConstructorId(const GeometryCommandRow &row);
// The id a target starts the command under (its key in the command registry): the constructor
// id, unless that is the command id of another row (the rounded rectangle is constructed with the
// rectangle's id), then the row's own id.
int GeometryCommandTableStartId(const GeometryCommandRow &row);
