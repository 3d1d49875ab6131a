#pragma once
// A document for the model's tests: a fake host (message boxes answered from a script, hints
// recorded, an operation list of region traces), a layer list and a database wired to it, the
// curve shapes the tests build, and an independent check of the database's list invariant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"
#include "support/trace_build.h"

namespace modeltest {

using testsupport::P;

struct Box {
  std::string text;
  int buttons;
  int icon;
};

class FakeModelHost : public ModelHost {
public:
  std::vector<Box> boxes;
  std::vector<int> answers;   // answers for the questions, in order; then `defaultAnswer`
  int defaultAnswer = MODEL_ANSWER_NO;
  std::vector<int> hints;
  CLayerList *layers = nullptr;
  MDataBase *db = nullptr;
  bool operationManager = true;
  bool busy = false;
  int hideGrid = -1;   // the last HideGrid the model set
  // The operations' region lists.
  std::vector<std::vector<const Trace *>> operations;

  FakeModelHost() : previous_(modelHostInstall(this)) {}
  ~FakeModelHost() override { modelHostInstall(previous_); }
  FakeModelHost(const FakeModelHost &) = delete;
  FakeModelHost &operator=(const FakeModelHost &) = delete;

  int messageBox(const char *text, int buttons, int icon) override {
    boxes.push_back({text, buttons, icon});
    if (buttons != MODEL_BOX_YES_NO) return MODEL_ANSWER_OK;
    if (answered_ < answers.size()) return answers[answered_++];
    return defaultAnswer;
  }
  void updateAllViews(int hint, void *) override { hints.push_back(hint); }
  CLayerList *layerList() override { return layers; }
  MDataBase *model() override { return db; }
  bool hasOperationManager() override { return operationManager; }
  bool isBusy() override { return busy; }
  void setHideGrid(int hide) override { hideGrid = hide; }
  bool isRegionUsedByOperations(const Trace *trace) override {
    for (const auto &regions : operations) {
      if (std::find(regions.begin(), regions.end(), trace) != regions.end()) return true;
    }
    return false;
  }
  bool replaceRegionInOperations(const Trace *oldTrace, Trace *newTrace) override {
    bool changed = false;
    for (auto &regions : operations) {
      for (const Trace *&t : regions) {
        if (t == oldTrace) {
          t = newTrace;
          changed = true;
        }
      }
    }
    return changed;
  }
  bool removeRegionFromOperations(const Trace *trace) override {
    bool changed = false;
    for (auto &regions : operations) {
      const auto end = std::remove(regions.begin(), regions.end(), trace);
      changed = changed || end != regions.end();
      regions.erase(end, regions.end());
    }
    return changed;
  }
  int questions() const {
    return int(std::count_if(boxes.begin(), boxes.end(), [](const Box &b) { return b.buttons == MODEL_BOX_YES_NO; }));
  }

private:
  ModelHost *previous_;
  size_t answered_ = 0;
};

// Arc flag of a trace point.
constexpr int A = TRACE_POINT_ARC;

inline Trace *lineTrace(double x0, double y0, double x1, double y1) { return testsupport::traceOf({{x0, y0}, {x1, y1}}); }
inline Trace *pointTrace(double x, double y) { return testsupport::traceOf({{x, y}}); }
// Half circle of radius r about (cx, cy), from the right through the top.
inline Trace *arcTrace(double cx, double cy, double r) {
  return testsupport::traceOf({{cx + r, cy}, {cx, cy + r, 0, A}, {cx - r, cy}});
}
inline Trace *circleTrace(double cx, double cy, double r) {
  return testsupport::traceOf({{cx + r, cy}, {cx, cy + r, 0, A}, {cx - r, cy, 0, A}, {cx + r, cy}});
}

// A document: host, layers and database wired together; destroys every object at the end.
struct Document {
  FakeModelHost host;
  CLayerList layers;
  MDataBase db;
  Document() {
    db.SetLayers(&layers);
    host.layers = &layers;
    host.db = &db;
  }
  ~Document() { db.Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true); }
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  MCurve *addCurve(Trace *trace) {
    auto *curve = new MCurve(trace, &db);
    db.AddCurve(curve);
    return curve;
  }
  MCurve *addLine(double x0, double y0, double x1, double y1) { return addCurve(lineTrace(x0, y0, x1, y1)); }
  // A one-triangle surface.
  MSurface *addTriangle(double x, double y, double z) {
    Mesh *mesh = nullptr;
    EXPECT_EQ(meshCreate("t", nullptr, &mesh), 0);
    const Point3 corners[3] = {{x, y, z}, {x + 1, y, z}, {x, y + 1, z}};
    EXPECT_EQ(meshAddTriangle(corners, nullptr, mesh), 0);
    EXPECT_EQ(meshBuildTopology(mesh), 0);
    return db.AddMesh(mesh);
  }
};

// The list invariant, checked from the lists alone: each object of a model list has state 1,
// 2 or 4; state 1 exactly when it is in the selection list of its kind, 4 exactly when it is in
// the trash of its kind; the selection and trash lists hold only objects of the model list.
inline void expectInvariant(const MDataBase &db) {
  const struct {
    const CModelObjectList &model, &selected, &trash;
    const char *kind;
  } kinds[] = {{db.m_curves, db.m_selCurves, db.m_curveTrash, "curves"},
               {db.m_surfaces, db.m_selSurfaces, db.m_surfaceTrash, "surfaces"}};
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    std::unordered_set<const MObject *> members;
    for (const MObject *o : k.model.Items()) {
      EXPECT_TRUE(members.insert(o).second) << "an object twice in the model list";
      const bool inSelection = k.selected.Contains(o);
      const bool inTrash = k.trash.Contains(o);
      EXPECT_FALSE(inSelection && inTrash);
      const int expected = inSelection ? MODEL_LIST_SELECTED : inTrash ? MODEL_LIST_TRASH : MODEL_LIST_MODEL;
      EXPECT_EQ(o->m_listState, expected);
      EXPECT_EQ(o->m_pDataBase, &db);
    }
    for (const MObject *o : k.selected.Items()) EXPECT_EQ(members.count(o), 1u) << "selected but not in the model";
    for (const MObject *o : k.trash.Items()) EXPECT_EQ(members.count(o), 1u) << "trashed but not in the model";
  }
}

inline std::vector<std::string> namesOf(const ObjectList &list) {
  std::vector<std::string> names;
  for (const MObject *o : list) names.push_back(static_cast<const MGraphic *>(o)->GetName());
  return names;
}

}  // namespace modeltest
