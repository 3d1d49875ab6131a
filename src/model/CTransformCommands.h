#pragma once
// The transform commands: mirror, rotate (about an axis or by three points), scale and move
// objects, with copies, and locate or orient the whole model. Each change is one undo record;
// undo applies the inverse transform, redo the stored one. Mirror, rotate, scale and move run in
// a dialog page (the page calls Apply) or in command-bar steps, as TransformPages says; locate
// and orient always use their pages.

#include <memory>
#include <string>

#include "model/CInteractiveCommand.h"

// Command ids.
enum : int {
  ID_TRANSFORM_MIRROR = 33080,
  ID_TRANSFORM_ROTATE = 33078,
  ID_TRANSFORM_ROTATE_3_POINTS = 33260,
  ID_TRANSFORM_SCALE = 33079,
  ID_TRANSFORM_MOVE = 106,
  ID_TRANSFORM_LOCATE = 33259,
  ID_TRANSFORM_ORIENT = 33040,
};

// Mirror planes.
enum : int { MIRROR_XY = 0, MIRROR_ZX = 1, MIRROR_YZ = 2 };

// Degrees to radians as the steps convert typed angles.
constexpr double kTransformDegree = 0.017453292519943295;
// Scale factors nearer to zero than this are refused: undo divides by them.
constexpr double kTransformMinScale = 1e-12;

inline constexpr const char *kNoActivePartText = "No active part! Please load part before proceeding.";
constexpr int kNoActivePartString = 61491;

// The transform dialogs of the window layer. The document installs one in the command context;
// without one the commands run in command-bar steps.
class TransformPages {
public:
  virtual ~TransformPages() = default;
  // The setting DialogTransformCommands: true runs mirror, rotate, scale and move in pages.
  virtual bool UseDialogs() const = 0;
  // Opens the modeless pick sheet (no "Apply Now" button) with the command's page; its OK calls
  // the command's Apply. `command` is the command id.
  virtual void OpenSheet(CInteractiveCommand *command, int commandId, const std::string &caption, int helpId) = 0;
  // The modal orient sheet; true on OK with the frame the page computed.
  virtual bool RunOrientSheet(const std::string &caption, int helpId, PlaneFrame *frame) = 0;
};

// Help ids of the pages.
enum : int {
  HELP_MIRROR_PAGE = 1278,
  HELP_ROTATE_PAGE = 1188,
  HELP_SCALE_PAGE = 1189,
  HELP_MOVE_PAGE = 151,
  HELP_LOCATE_PAGE = 1367,
  HELP_ORIENT_PAGE = 1223,
};

// What the object transforms share: the picked objects, the common worker and undo / redo by
// the command's own transform.
class CObjectTransformCmd : public CInteractiveCommand {
public:
  CObjectTransformCmd(CommandContext *context, int commandId, TransformPages *pages);
  void Undo() override;
  void Redo() override;

  // The objects of the object step; the steps transform them (ending the pick deselects them),
  // or the selection when the step was skipped.
  std::unique_ptr<ObjectList> m_picked;

protected:
  // Dialog mode when the context's pages ask for it: opens the sheet and returns true.
  bool OpenDialog(int helpId);
  // Object step handling shared by the step forms: the selection at start skips it.
  void SkipObjectStepWhenSelected();
  bool TakePickedObjects(int event);
  // The common worker: no objects ends the command (false); otherwise the objects change in place
  // (copies 0) or copies are added, and the command finishes with the operations following.
  bool Transform(const ObjectList *objects, int copies);
  // The point of a click, or of a typed input of kind 2 with three values.
  bool TakePoint(int event, Point3 *out);
  // A typed number (event 1, kind 0).
  bool TakeNumber(int event, double *out);
  // The changed objects of the first record transformed forward or back.
  virtual void ApplyToList(const ObjectList &list, bool inverse) = 0;
  // Copy number i (1 .. copies) of the list (list form) or of the selection (out lists).
  virtual void CopyList(const ObjectList &list, int i, ObjectList *out) = 0;
  virtual void CopySelection(int i, ObjectList *curves, ObjectList *surfaces) = 0;
  virtual void ApplyToSelection() = 0;
  void SetStep(int index, int id, const char *label, const char *prompt, int inputKind, int valueCount);

  TransformPages *m_pages;

private:
  void RedoOrUndo(bool inverse);
};

class CMirrorCmd : public CObjectTransformCmd {
public:
  CMirrorCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  // Stores the parameters (copy as 0 or 1) and mirrors; false when there was nothing to mirror
  // or the plane is none of the three.
  bool Apply(const ObjectList *objects, const Point3 *point, int plane, int copy);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return new CMirrorCmd(Context(), m_commandId, m_pages); }
  // The plane of a mirror-plane text (upper-cased first); -1 when it starts with none of the
  // six letter pairs.
  static int PlaneOfText(const std::string &text);

  Point3 m_point{0, 0, 0};
  int m_plane = MIRROR_XY;
  uint8_t m_copy = 0;

protected:
  void ApplyToList(const ObjectList &list, bool inverse) override;
  void CopyList(const ObjectList &list, int i, ObjectList *out) override;
  void CopySelection(int i, ObjectList *curves, ObjectList *surfaces) override;
  void ApplyToSelection() override;
};

class CRotateCmd : public CObjectTransformCmd {
public:
  CRotateCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  // Angle in radians; copy i turns by i * angle.
  bool Apply(const ObjectList *objects, const Point3 *centre, const Point3 *axis, double angle, int copies);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return new CRotateCmd(Context(), m_commandId, m_pages); }

  uint8_t m_axisStart = 1;
  Point3 m_centre{0, 0, 0};
  Point3 m_axis{0, 0, 1};
  double m_angle = 0.0;
  int m_copies = 0;

protected:
  void ApplyToList(const ObjectList &list, bool inverse) override;
  void CopyList(const ObjectList &list, int i, ObjectList *out) override;
  void CopySelection(int i, ObjectList *curves, ObjectList *surfaces) override;
  void ApplyToSelection() override;

private:
  Point3 m_start{0, 0, 0};
};

// Rotation about the axis through the first point, normal to the plane of the three points, by
// the angle from the second point to the third; always in steps.
class CRotate3PointCmd : public CRotateCmd {
public:
  CRotate3PointCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CRotate3PointCmd(Context(), m_commandId); }
  // The axis (unit) and angle of the three points; false for coincident or collinear points.
  static bool RotationOf(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *axis,
                         double *angle);

  Point3 m_second{0, 0, 0}, m_third{0, 0, 0}, m_first{0, 0, 0};
};

class CScaleCmd : public CObjectTransformCmd {
public:
  CScaleCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  // False (nothing changes, the command goes on) for a factor within 1e-12 of zero; false after
  // ending the command when there was nothing to scale.
  bool Apply(const ObjectList *objects, double sx, double sy, double sz);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return new CScaleCmd(Context(), m_commandId, m_pages); }

  double m_factors[3] = {1, 1, 1};

protected:
  void ApplyToList(const ObjectList &list, bool inverse) override;
  void CopyList(const ObjectList &, int, ObjectList *) override {}
  void CopySelection(int, ObjectList *, ObjectList *) override {}
  void ApplyToSelection() override;
};

class CMoveCmd : public CObjectTransformCmd {
public:
  CMoveCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  // Copy i moves by i * vector.
  bool Apply(const ObjectList *objects, const Point3 *vector, int copies);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CMoveCmd(Context(), m_commandId, m_pages); }

  Point3 m_vector{0, 0, 0};
  Point3 m_from{0, 0, 0}, m_to{0, 0, 0};
  int m_reserved = 0;
  int m_copies = 0;

protected:
  void ApplyToList(const ObjectList &list, bool inverse) override;
  void CopyList(const ObjectList &list, int i, ObjectList *out) override;
  void CopySelection(int i, ObjectList *curves, ObjectList *surfaces) override;
  void ApplyToSelection() override;
};

// Locate places every curve and surface by a frame (origin, identity rotation) through its page;
// orient by the frame its modal sheet computes. Undo applies the frame inverted.
class CLocateGeometryCmd : public CInteractiveCommand {
public:
  CLocateGeometryCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  void Apply(double x, double y, double z);
  void Undo() override;
  void Redo() override;
  CInteractiveCommand *Clone() override { return new CLocateGeometryCmd(Context(), m_commandId, m_pages); }

  PlaneFrame m_frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

protected:
  // False (after the message, the command ended) when the model holds no object.
  bool CheckPart();
  // Transforms the model by the frame, records its first curve (or surface) as changed.
  void TransformModel();

  TransformPages *m_pages;
};

class COrientGeometryCmd : public CLocateGeometryCmd {
public:
  COrientGeometryCmd(CommandContext *context, int commandId, TransformPages *pages = nullptr);
  CInteractiveCommand *Clone() override { return new COrientGeometryCmd(Context(), m_commandId, m_pages); }
};
