/*
 * Connects the stock tree model to a document and a tree control. The model asks Host about
 * operations, stock and selected objects; Host looks them up in the document at each call and
 * answers with an empty list, null or false when the manager or database behind them is missing.
 * Edit commands reach the model through RunCommand.
 */
#include "app/StockView.h"

#include <wx/utils.h>

#include "app/DocOperations.h"
#include "app/GeomView.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CEditCmdTarget.h"
#include "model/CEditCommands.h"
#include "model/MDataBase.h"

// The tree's host over the document.
class CStockView::Host : public StockTreeHost {
public:
  Host(CKeltDoc *doc, CStockView *view) : doc_(doc), view_(view) {}
  // The leading :: reaches the global IsBusy; a plain call would name this method and recurse.
  bool IsBusy() override { return ::IsBusy() != 0; }
  std::vector<Mop *> Operations() override {
    CMopMan *man = doc_->OperationManager();
    return man && man->Operations() ? man->OperationVector() : std::vector<Mop *>{};
  }
  // Written ::Stock because CStockView has a method named Stock, which would hide the struct here.
  const ::Stock *ActiveStock() override {
    DocOperations *ops = doc_->OperationDocument();
    return ops ? ops->ActiveStock() : nullptr;
  }
  std::vector<Mop *> SelectedOperations() override {
    DocOperations *ops = doc_->OperationDocument();
    return ops ? ops->SelectedOperations() : std::vector<Mop *>{};
  }
  void SetActiveOperation(Mop *op, int notify) override {
    if (DocOperations *ops = doc_->OperationDocument()) ops->SetActiveOperation(op, notify);
  }
  void SetSelectedOperations(const std::vector<Mop *> &list) override {
    if (DocOperations *ops = doc_->OperationDocument()) ops->SetSelectedOperations(list);
  }
  void SendHint(int hint, void *payload, bool fromTree) override {
    browserSendHint(doc_, view_, hint, payload, fromTree);
  }
  bool HasSelectedObjects() override {
    MDataBase *db = doc_->DataBase();
    return db && (!db->m_selCurves.IsEmpty() || !db->m_selSurfaces.IsEmpty());
  }
  void CutSelection() override {
    if (CEditCmdTarget *target = doc_->EditTarget()) target->StartCommand(ID_EDIT_CUT);
  }
  void DeleteStock() override {
    if (view_->deleteStock) view_->deleteStock();
  }
  void StockMenu() override {
    if (view_->Tree()) view_->PopupMenu(browserStockMenu(), view_->Tree()->ScreenToClient(wxGetMousePosition()));
  }

private:
  CKeltDoc *doc_;
  CStockView *view_;
};

// The base starts with a null model because host_ and model_ are not built yet. host_ is declared
// before model_, so the model can take its pointer and is destroyed first.
CStockView::CStockView(CKeltDoc *doc, wxWindow *parent)
    : CBrowserTreePage(doc, nullptr), host_(std::make_unique<Host>(doc, this)),
      model_(std::make_unique<StockTreeModel>(host_.get())) {
  SetModel(model_.get());
  Create(parent, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, GEOM_IMAGE_COUNT);
  model_->RebuildTree();
  Sync();
}

// Defined here, where Host is complete, because unique_ptr needs the full type to delete it.
CStockView::~CStockView() = default;

bool CStockView::RunCommand(int id) {
  switch (id) {
    case STOCK_CMD_CUT: model_->OnCut(); return true;
    case STOCK_CMD_COPY:
    case STOCK_CMD_PASTE: return true;   // answered, with no action
    default: return false;
  }
}
