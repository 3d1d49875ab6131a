#pragma once
// The measure commands' arithmetic and their result lines for the command bar:
// vertex, distance, arc diameter, angle, part box and part centre. Lengths
// carry the document's units word ("mm" in a millimetre document, else "in");
// every number is written "%.6f" in the C locale.

#include <string>

#include "core/bs.h"
#include "model/CInteractiveCommand.h"
#include "model/CommandTable.h"

// Command ids of the measure commands.
enum : int {
  ID_MEASURE_VERTEX = 32907,
  ID_MEASURE_DISTANCE = 32908,
  ID_MEASURE_3_POINT_RADIUS = 32910,
  ID_PART_BOUNDING_BOX = 32911,
  ID_PART_CENTER = 32912,
  ID_MEASURE_ARC_RADIUS = 33244,
  ID_MEASURE_ANGLE = 33261,
};

// The command target of the measure commands. It keeps no data of its own: every command works
// on the context's document (no model: every command is disabled).
class CMeasureCmdTarget {
public:
  // Installs the history's factory of measure commands for Recall.
  explicit CMeasureCmdTarget(CommandContext *context);

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;
  // The button of an interactive measure command is checked while that command runs.
  bool IsChecked(int id) const;

  // Starts the interactive measure command of a command id (it makes itself active); null for
  // any other id.
  static CInteractiveCommand *StartCommand(CommandContext *context, int id);
  // The command id of a recall kind (2 to 6); 0 for any other.
  static int CommandOfRecallKind(int kind);
  // The menu text of a command id; empty for an id of no measure command.
  static std::string MenuText(int id);

  static const char *UnitsWord(bool millimetre) { return millimetre ? "mm" : "in"; }

  // "Vertex: {x,y,z}".
  static std::string VertexText(const Point3 &point);
  // "D: <distance> <units>, Dz: <|z2 - z1|> <units>; {first} - {second} " (ends
  // with a blank).
  static std::string DistanceText(const Point3 &first, const Point3 &second, bool millimetre);
  // "Arc Diameter: <2 radius> <units>, Center: {x,y,z}".
  static std::string ArcText(const Point3 &centre, double radius, bool millimetre);
  // "Angle: <degrees> deg".
  static std::string AngleText(double degrees);
  // "Box: {min}, {max}; Lengths: {max - min}".
  static std::string BoxText(const Point3 &min, const Point3 &max);
  // "Center: {middle of the box}".
  static std::string CenterText(const Point3 &min, const Point3 &max);

  // The circle through three points, centre in world coordinates. False when
  // the points are collinear or two of them coincide.
  static bool CircleThrough(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *centre,
                            double *radius);
  // The angle in degrees (0 to 180) at the first point between the rays to the
  // second and the third. False when a ray has no length or the rays are
  // collinear.
  static bool AngleAt(const Point3 &first, const Point3 &second, const Point3 &third, double *degrees);

private:
  void OnVertex() { StartCommand(m_context, ID_MEASURE_VERTEX); }
  void OnDistance() { StartCommand(m_context, ID_MEASURE_DISTANCE); }
  void On3PointRadius() { StartCommand(m_context, ID_MEASURE_3_POINT_RADIUS); }
  void OnArcRadius() { StartCommand(m_context, ID_MEASURE_ARC_RADIUS); }
  void OnAngle() { StartCommand(m_context, ID_MEASURE_ANGLE); }
  // The part's box or centre in the command bar's input line.
  void OnPartBox();
  void OnPartCenter();
  bool HasGeometry() const;

  CommandContext *m_context;
  static const CommandEntry<CMeasureCmdTarget> kCommands[7];
};

// The interactive measure commands. Each sets its recall kind when it starts, shows its result in
// the command bar's input line and ends; Recall makes a new one of the same kind, so a measure
// command clones to itself.
class CMeasureCommand : public CInteractiveCommand {
public:
  CMeasureCommand(CommandContext *context, int commandId, int recallKind);
  CInteractiveCommand *Clone() override { return this; }

protected:
  void SetStep(int index, int id, const char *label, const char *prompt, int inputKind, int valueCount);
  void SetEndStep(int index);
  // The point of a click, or of a typed input of kind 2 with more than two values.
  bool TakePoint(int event, Point3 *out);
  // The result in the input line; the first step's label becomes a blank, then the command
  // advances (it ends).
  void ShowMeasure(const std::string &text);
  bool Millimetre() const { return Context()->millimetre; }
};

class CMeasureVertexCmd : public CMeasureCommand {
public:
  explicit CMeasureVertexCmd(CommandContext *context);
  int OnEvent(int event) override;
};

class CMeasureDistanceCmd : public CMeasureCommand {
public:
  explicit CMeasureDistanceCmd(CommandContext *context);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;

  Point3 m_first{0, 0, 0}, m_second{0, 0, 0};
};

// The three-point radius and the angle: three points, the result at the third.
class CMeasureThreePointCmd : public CMeasureCommand {
public:
  CMeasureThreePointCmd(CommandContext *context, int commandId, int recallKind);
  int OnEvent(int event) override;

  Point3 m_first{0, 0, 0}, m_second{0, 0, 0}, m_third{0, 0, 0};

protected:
  // Shows the result of the three points; false (the third step is asked again) when they
  // give none.
  virtual bool Measure() = 0;
};

class CMeasure3PointRadiusCmd : public CMeasureThreePointCmd {
public:
  explicit CMeasure3PointRadiusCmd(CommandContext *context);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;

protected:
  bool Measure() override;
};

class CMeasureAngleCmd : public CMeasureThreePointCmd {
public:
  explicit CMeasureAngleCmd(CommandContext *context);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;

protected:
  bool Measure() override;
};

class CMeasureArcRadiusCmd : public CMeasureCommand {
public:
  // Measures the first selected curve at once when curves are selected.
  explicit CMeasureArcRadiusCmd(CommandContext *context);
  int OnEvent(int event) override;

private:
  // Shows the curve's diameter and centre; false (ERROR line, the step stays) when it has no
  // positive radius.
  bool MeasureCurve(MObject *object);
};
