// The view's side of the document's stock: the simulation model (a kit solid or a height grid)
// and the chuck meshes go into the scene; the grid is drawn from one display list per block of
// cells, and only the blocks the simulation's cuts changed are made again.
#include "app/KeltView.h"

#include <GL/gl.h>

#include "app/BrowserBar.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/KeltApp.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "core/geom.h"
#include "core/ring.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"
#include "simulation/GbuffTri_Fly.h"

void CKeltView::SyncStockScene() {
  CKeltDoc *doc = Doc();
  DocStock *stockCommands = doc ? doc->StockCommands() : nullptr;
  const Stock *stock = stockCommands ? stockCommands->GetStock() : nullptr;
  const CutSimModel *model = stock ? stock->model : nullptr;
  scene_.kit = model && model->kind == CUTSIM_SOLID ? model->kit : nullptr;
  // The chuck of the document's stock, once one was built; until then the scene keeps its own.
  if (const GeomSet *chuck = stockCommands ? stockCommands->ChuckDisplay() : nullptr; chuck && chuck->meshes) {
    scene_.chuck.clear();
    const auto *first = static_cast<const RingNode *>(chuck->meshes->used);
    for (const RingNode *n = first; n;) {
      scene_.chuck.push_back(*static_cast<Mesh *const *>(n->data));
      n = n->next;
      if (n == first) break;
    }
  }
  auto *app = dynamic_cast<CKeltApp *>(wxTheApp);
  const CMainFrame *frame = app ? app->MainFrame() : nullptr;
  if (frame && frame->BrowserBar()) scene_.stockTabShown = frame->BrowserBar()->IsStockTabActive() ? 1 : 0;
}

void CKeltView::DrawStockGrid() {
  CKeltDoc *doc = Doc();
  DocStock *stockCommands = doc ? doc->StockCommands() : nullptr;
  const Stock *stock = stockCommands ? stockCommands->GetStock() : nullptr;
  const CutSimModel *model = stock ? stock->model : nullptr;
  if (!model || model->kind != CUTSIM_GRID || !model->grid || !doc->Simulation()) return;
  const GBuff *grid = model->grid;
  StockGridBlocks &blocks = doc->Simulation()->GridBlocks();
  // Lists of another context (or none yet) are made afresh.
  if (gridLists_.empty()) blocks.MarkAll();
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  blocks.Refresh(grid, model->stamp, [&](int block, int x0, int x1, int y0, int y1) {
    if (gridLists_.size() <= size_t(block)) gridLists_.resize(size_t(block) + 1, 0);
    GLuint &list = gridLists_[size_t(block)];
    if (list == 0) list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    GbuffTri_FlyDraw(grid, x0, x1, y0, y1);
    glEndList();
  });
  const size_t count = size_t(blocks.BlockCount());
  for (size_t b = 0; b < count && b < gridLists_.size(); ++b) {
    if (gridLists_[b] != 0) glCallList(gridLists_[b]);
  }
}
