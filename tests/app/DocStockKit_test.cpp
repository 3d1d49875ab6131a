// The stock's display settings handed to the simulation kit's model: the cut colours of a key
// with the stock transparency, the lathe view type, the chuck, and the five comparison colours.
// A height-grid model takes none of them.

#include "app/DocStock.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/geom.h"
#include "core/ring.h"
#include "doc_stock_fakes.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "simulation/MWInterface_kit.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;

// Starts the kit when constructed and stops it when destroyed, so a test that returns early from a
// failed ASSERT still stops it. Tests that need the kit check the status first.
struct KitRunning {
  int status = MWInterfaceInit();
  ~KitRunning() { MWInterfaceStopKit(); }
};

// Lets a test choose between the solid and the height-grid model, which DocStock asks its host
// for.
struct ModelHost : FakeHost {
  int kind = CUTSIM_SOLID;
  int SimulationModelKind() override { return kind; }
};

// A document with a turned stock of radius 1 and length 2 in the model kind asked for.
struct KitBench {
  // Declared first on purpose: members are destroyed in reverse order, so the stock and its kit
  // model go before the kit is stopped.
  KitRunning kit;
  ModelHost host;
  FakeDialogs dialogs;
  DocStock stock{&host, &dialogs};

  explicit KitBench(int kind, const DocSettings &settings) {
    host.kind = kind;
    host.settings = settings;
    dialogs.turnCylinder = [](double *R, double *L, double *r, double *l) { *R = 1, *L = 2, *r = 0, *l = 0; };
  }
  // The ASSERTs end this method only. They stand here because Kit() follows both pointers without
  // a check.
  void MakeStock() {
    stock.OnTurnCylinderStock();
    ASSERT_NE(stock.GetStock(), nullptr);
    ASSERT_NE(stock.GetStock()->model, nullptr);
  }
  KitModel *Kit() { return stock.GetStock()->model->kit; }
};

// Copies the sets out of the ring, so a later reset does not alter a result already taken. A
// missing model or an empty ring gives an empty list.
std::vector<KitColourSet> colourSets(const KitModel *kit) {
  std::vector<KitColourSet> out;
  if (!kit || !kit->colourSets || !kit->colourSets->used) return out;
  const auto *first = static_cast<const RingNode *>(kit->colourSets->used);
  const RingNode *n = first;
  // The ring has no null end: the walk stops on coming back to the first node, and a single node
  // linked to itself is visited once.
  do {
    out.push_back(*static_cast<const KitColourSet *>(n->data));
    n = n->next;
  } while (n != first);
  return out;
}

// The pointer leads into the caller's vector and is good only while that vector lives unchanged.
// Null means that the key has no set.
const KitColourSet *setOfKey(const std::vector<KitColourSet> &sets, int key) {
  for (const KitColourSet &s : sets)
    if (s.key == key) return &s;
  return nullptr;
}

void expectShader(const KitShader &s, int r, int g, int b, const char *what) {
  SCOPED_TRACE(what);
  EXPECT_FLOAT_EQ(s.r, float(r) / 255.0f);
  EXPECT_FLOAT_EQ(s.g, float(g) / 255.0f);
  EXPECT_FLOAT_EQ(s.b, float(b) / 255.0f);
}

// All the colours differ, in each channel too, so a colour put in the wrong slot or with its
// channels swapped fails a comparison.
DocSettings distinctColours() {
  DocSettings s;
  s.stockColor = MakeColorRef(10, 20, 30);
  s.cutStockColor = MakeColorRef(40, 50, 60);
  s.toolColor = MakeColorRef(70, 80, 90);
  s.holderColor = MakeColorRef(100, 110, 120);
  s.stockTransparency = 8;
  s.csDisplayMode = 2;
  s.psColorL2 = MakeColorRef(1, 2, 3);
  s.psColorL1 = MakeColorRef(4, 5, 6);
  s.psColorLMid = MakeColorRef(7, 8, 9);
  s.psColorM1 = MakeColorRef(11, 12, 13);
  s.psColorM2 = MakeColorRef(14, 15, 16);
  return s;
}

TEST(StockKitDisplay, ANewKitModelTakesTheCutColoursTheViewTypeAndTheChuck) {
  KitBench b(CUTSIM_SOLID, distinctColours());
  ASSERT_EQ(b.kit.status, 0);
  // The view type is state shared by the whole kit. Starting from 0 shows that the 2 found below
  // came from csDisplayMode when the model was made.
  MWInterfaceSetLatheViewType(0);
  b.MakeStock();
  ASSERT_EQ(b.stock.GetStock()->model->kind, CUTSIM_SOLID);
  const std::vector<KitColourSet> sets = colourSets(b.Kit());
  const KitColourSet *key0 = setOfKey(sets, 0);
  ASSERT_NE(key0, nullptr) << "the model's display is reset with value 0";
  expectShader(key0->shaders[0], 10, 20, 30, "stock");
  expectShader(key0->shaders[1], 40, 50, 60, "cut stock");
  expectShader(key0->shaders[2], 70, 80, 90, "tool");
  // Red is not among the colours set by distinctColours.
  expectShader(key0->shaders[3], 255, 0, 0, "clash");
  expectShader(key0->shaders[4], 100, 110, 120, "holder");
  EXPECT_EQ(key0->shaders[0].transparency, 50) << "level 8: 100 - 8 x 6.25";
  EXPECT_EQ(kitState().latheViewType, 2);
  ASSERT_NE(b.stock.ChuckDisplay(), nullptr);
  EXPECT_EQ(geomCountMeshes(b.stock.ChuckDisplay()), 2 + 6);
}

TEST(StockKitDisplay, AResetWithAnotherValueAddsItsKeyFromTheSettingsOfNow) {
  KitBench b(CUTSIM_SOLID, distinctColours());
  ASSERT_EQ(b.kit.status, 0);
  b.MakeStock();
  const size_t before = colourSets(b.Kit()).size();
  b.host.settings.stockColor = MakeColorRef(255, 255, 255);
  b.host.settings.stockTransparency = 16;
  b.host.settings.csDisplayMode = 7;   // not a lathe view type: all of the revolution
  // Key 3 is new, so one set is added: it takes white and level 16, 100 - 16 x 6.25 = 0, while key
  // 0 keeps what it got when the model was made.
  b.stock.ResetStockModelDisplay(3);
  const std::vector<KitColourSet> sets = colourSets(b.Kit());
  EXPECT_EQ(sets.size(), before + 1);
  const KitColourSet *key3 = setOfKey(sets, 3);
  ASSERT_NE(key3, nullptr);
  expectShader(key3->shaders[0], 255, 255, 255, "stock");
  EXPECT_EQ(key3->shaders[0].transparency, 0) << "level 16 is opaque";
  EXPECT_EQ(kitState().latheViewType, 0);
  ASSERT_NE(setOfKey(sets, 0), nullptr);
  expectShader(setOfKey(sets, 0)->shaders[0], 10, 20, 30, "key 0 keeps its colours");
}

TEST(StockKitDisplay, ComparisonColoursGoToTheirBands) {
  KitBench b(CUTSIM_SOLID, distinctColours());
  ASSERT_EQ(b.kit.status, 0);
  b.stock.ApplySimulationColors();   // no stock: nothing
  b.MakeStock();
  // Copied by value before the colours are applied, or the comparison at the end would read the
  // same memory twice.
  const KitShader sixth = b.Kit()->stockShaders[5];
  b.stock.ApplySimulationColors();
  const KitShader *bands = b.Kit()->stockShaders;
  expectShader(bands[0], 1, 2, 3, "band 0: L2");
  expectShader(bands[1], 4, 5, 6, "band 1: L1");
  expectShader(bands[2], 7, 8, 9, "band 2: LMid");
  expectShader(bands[3], 11, 12, 13, "band 3: M1");
  expectShader(bands[4], 14, 15, 16, "band 4: M2");
  EXPECT_FLOAT_EQ(bands[5].r, sixth.r) << "the sixth band is not the document's";
}

TEST(StockKitDisplay, AHeightGridModelTakesNoKitSettings) {
  KitBench b(CUTSIM_GRID, distinctColours());
  // Differs from both 0 and the csDisplayMode of 2, so any write to the view type would show.
  MWInterfaceSetLatheViewType(1);
  b.MakeStock();
  EXPECT_EQ(b.stock.GetStock()->model->kind, CUTSIM_GRID);
  EXPECT_EQ(b.Kit(), nullptr);
  b.stock.ResetStockModelDisplay(0);
  b.stock.ApplySimulationColors();
  EXPECT_EQ(kitState().latheViewType, 1) << "the view type stays";
  EXPECT_NE(b.stock.ChuckDisplay(), nullptr) << "the chuck is built with every new model";
  // Puts the shared view type back, so later tests do not start from 1.
  MWInterfaceSetLatheViewType(0);
}

}  // namespace
