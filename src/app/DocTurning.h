#pragma once
// The document's turning and hole-making managers: the three managers over the document's
// operations, stock and simulation, the generators that hand their types to them from the
// milling manager, and the adapter that gives them the document's curves, stock and snapshots.

#include <memory>

#include "managers/TurnServices.h"
#include "managers/mopman_links.h"

class CKeltDoc;
class CMopMan;
class CDrillMan;
class CTurnMan;
class CTurnDrillMan;
class MopDocument;
class MopSheets;

// The document's side of the turning and hole managers.
class DocTurnDocument : public TurnDocument {
public:
  explicit DocTurnDocument(CKeltDoc *doc) : doc_(doc) {}

  ClearancePlane *TurnClearance(int unit, int side) override;
  CurveSet *GetCurveGeom() override;
  int GetCurveCount() override;
  void SelectAllCurves() override;
  int CreateStockAroundBox(const Point3 &base, const Point3 &start, const Point3 &axis, double length,
                           double radius) override;
  int CreateStockModel() override;
  // Simulate Until with `op` active (the list from its head through `op`, snapshots kept),
  // then the display mode, the selection and the active tool come back.
  int SimulatePreviousOperations(Mop *op) override;

private:
  CKeltDoc *doc_;
};

class DocTurning {
public:
  // `generators` are the milling manager's drivers; they hand turning and hole types to the
  // managers made here.
  DocTurning(CKeltDoc *doc, MopDocument *mopDoc, MopSheets *sheets, CMopMan *mopMan, ManagerGenerators *generators);
  ~DocTurning();
  DocTurning(const DocTurning &) = delete;
  DocTurning &operator=(const DocTurning &) = delete;

  CTurnMan *Turning() const { return turn_.get(); }
  CDrillMan *Drilling() const { return drill_.get(); }
  CTurnDrillMan *TurnDrilling() const { return turnDrill_.get(); }
  TurnDocument *Document() const { return turnDoc_.get(); }

private:
  CMopMan *mopMan_;
  ManagerGenerators *generators_;
  std::unique_ptr<DocTurnDocument> turnDoc_;
  std::unique_ptr<TurnDrivers> drivers_;
  std::unique_ptr<CTurnMan> turn_;
  std::unique_ptr<CDrillMan> drill_;
  std::unique_ptr<CTurnDrillMan> turnDrill_;
};
