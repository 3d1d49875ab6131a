// The shell's own controls in windows of this process: child sheets inside a page, the command
// bar in the main frame with a stand-in interactive command, the colour swatch list and the
// expression edit.
#include "app/ChildPropertyPage.h"
#include "app/ColorCheckListBox.h"
#include "app/CommandBar.h"
#include "app/CommandRouting.h"
#include "app/ExpressionEdit.h"
#include "app/MainFrame.h"
#include "app_gui/wx_session.h"
#include "host/host.h"
#include "model/CViewInteractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

using guitest::pumpWx;

constexpr int kPlainFrame = 2001;
constexpr int kGroupFrame = 2002;

// A leaf page with one text field bound to a value; counts its OK and Cancel.
class FieldPage : public CPropertyPage {
public:
  FieldPage(const wxString &caption, wxString *value, int *oks) : CPropertyPage("", caption), value_(value), oks_(oks) {}
  bool OnInitPage() override {
    field = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxTextValidator(wxFILTER_NONE, value_));
    return true;
  }
  void OnOK() override { ++*oks_; }
  long QuerySiblings(long first, long) override { return first == 7 ? answer : 0; }

  wxTextCtrl *field = nullptr;
  long answer = 0;

private:
  wxString *value_;
  int *oks_;
};

// A page with a plain frame and a group box of the same size side by side.
class HostPage : public CChildPropertyPage {
public:
  HostPage() : CChildPropertyPage("", "Host") {}
  bool OnInitPage() override {
    new wxPanel(this, kPlainFrame, wxPoint(10, 10), wxSize(260, 180));
    new wxStaticBox(this, kGroupFrame, "Sub-pages", wxPoint(290, 10), wxSize(260, 180));
    return CChildPropertyPage::OnInitPage();
  }
};

class ShellControls : public ::testing::Test {
protected:
  void SetUp() override {
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
  }
};

TEST_F(ShellControls, PagesOnOneFrameShareAChildSheetAndOkStoresThemAll) {
  auto *frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxDefaultPosition, wxSize(640, 320));
  wxString first, second, third;
  int oks = 0;
  auto *host = new HostPage;
  auto *a = new FieldPage("First", &first, &oks);
  auto *b = new FieldPage("Second", &second, &oks);
  auto *c = new FieldPage("Third", &third, &oks);
  host->AddChildPage(kPlainFrame, a);
  host->AddChildPage(kGroupFrame, c);
  host->AddChildPage(kPlainFrame, b);
  ASSERT_TRUE(host->CreatePage(frame));
  frame->Show();
  pumpWx();

  ASSERT_EQ(host->GetChildSheetCount(), 2);
  wxNotebook *shared = host->GetChildBook(0);
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->GetPageCount(), 2u);
  EXPECT_EQ(shared->GetPage(0), a);
  EXPECT_EQ(shared->GetPage(1), b);
  EXPECT_EQ(shared->GetPageText(1), "Second");
  EXPECT_EQ(host->GetChildBook(1)->GetPageCount(), 1u);
  EXPECT_EQ(host->GetChildSheet(0), a);   // the start page
  EXPECT_EQ(host->GetChildSheet(1), c);
  EXPECT_EQ(host->GetChildSheet(2), nullptr);
  EXPECT_EQ(host->GetChildSheet(-1), nullptr);

  // Each sheet lies over its own frame: 2 pixels in, a group box's sheet 5 more at the top.
  EXPECT_EQ(shared->GetRect(), wxRect(12, 12, 256, 176));
  EXPECT_EQ(host->GetChildBook(1)->GetRect(), wxRect(292, 17, 256, 171));

  shared->SetSelection(1);
  pumpWx();
  EXPECT_EQ(host->GetChildSheet(0), b);
  // Sibling queries reach the pages of every sheet; the first answer wins.
  EXPECT_EQ(host->QuerySiblings(7, 0), 0);
  c->answer = 42;
  EXPECT_EQ(host->QuerySiblings(7, 0), 42);

  a->field->ChangeValue("1.5");
  b->field->ChangeValue("2.5");
  c->field->ChangeValue("3.5");
  // Data exchange stores only the active pages; OK stores and applies every page.
  ASSERT_TRUE(host->TransferDataFromWindow());
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "2.5");
  EXPECT_EQ(third, "3.5");
  host->OnOK();
  EXPECT_EQ(first, "1.5");
  EXPECT_EQ(second, "2.5");
  EXPECT_EQ(oks, 3);
  frame->Destroy();
  pumpWx();
}

TEST_F(ShellControls, PagesOfAPageNeverShownAreFreedWithIt) {
  wxString value;
  int oks = 0;
  auto *host = new HostPage;
  host->AddChildPage(kPlainFrame, new FieldPage("Lost", &value, &oks));
  delete host;   // the leak check would report the page
}

// The stand-in interactive command: records the codes and the values the bar parsed.
class FakeCommand : public CViewInteractor {
public:
  explicit FakeCommand(CommandBar *bar) : bar_(bar) {}
  int GetKind() const override { return INTERACTOR_COMMAND; }
  void OnTypedInput(int code) override {
    codes.push_back(code);
    const TypedInput *typed = bar_->TypedInputRecord();
    values.push_back(std::vector<double>(typed->values, typed->values + typed->count));
  }
  std::vector<int> codes;
  std::vector<std::vector<double>> values;

private:
  CommandBar *bar_;
};

TEST_F(ShellControls, CommandBarEnterReachesTheActiveCommandAndEscCancelsAsElsewhere) {
  wxDocManager manager;
  auto *frame = new CMainFrame(&manager, "Spindara 1.0");
  frame->Show();
  pumpWx();
  CCommandBar *bar = frame->CommandBarPanel();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(frame->IsCommandBarShown());
  wxTextCtrl *input = bar->InputEdit();
  ASSERT_NE(input, nullptr);
  // The input line sits at the bottom of the bar, the history above it.
  EXPECT_EQ(input->GetPosition().x, 4);
  EXPECT_EQ(input->GetRect().GetBottom() + 1, bar->GetClientSize().y - 3);
  EXPECT_EQ(bar->HistoryEdit()->GetRect().GetBottom() + 1, input->GetPosition().y - 5);

  FakeCommand command(bar);
  frame->Interactors().SetActiveCommand(&command);
  bar->SetInputKind(TYPED_POINT, 3);
  bar->AppendHistory(std::string("Enter point"));

  const auto pressEnter = [&](const char *typed) {
    input->ChangeValue(wxString::FromUTF8(typed));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, input->GetId());
    enter.SetEventObject(input);
    input->ProcessWindowEvent(enter);
  };
  pressEnter("(1, 2.5, -3)");
  pressEnter("");
  pressEnter("(1, 2.5, -3)");
  ASSERT_EQ(command.codes, (std::vector<int>{TYPED_CODE_TEXT, TYPED_CODE_EMPTY_ENTER, TYPED_CODE_TEXT}));
  EXPECT_EQ(command.values[0], (std::vector<double>{1, 2.5, -3}));
  EXPECT_TRUE(command.values[1].empty());
  EXPECT_EQ(command.values[2], (std::vector<double>{1, 2.5, -3}));
  EXPECT_EQ(input->GetValue(), "");
  EXPECT_EQ(bar->HistoryEdit()->GetValue(), "Enter point\n(1, 2.5, -3)");

  // Esc in the input line is the frame's Esc command: during a computation it asks to stop.
  int escapes = 0;
  frame->Bind(wxEVT_MENU, [&escapes](wxCommandEvent &e) { ++escapes, e.Skip(); }, WxCommandId(ID_ESC));
  std::vector<int> hints;
  bar->onHint = [&hints](int hint, const CommandKeyRecord &, int) { hints.push_back(hint); };
  BeginBusy();
  wxKeyEvent esc(wxEVT_KEY_DOWN);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(input);
  input->ProcessWindowEvent(esc);
  EXPECT_EQ(GetUserAbort(), 1);
  EndBusy();
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(hints.empty());   // the accelerator took it
  // Other keys and the wheel go to the views as hints.
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = 'A';
  key.SetEventObject(input);
  input->ProcessWindowEvent(key);
  key.SetEventType(wxEVT_KEY_UP);
  input->ProcessWindowEvent(key);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.SetEventObject(input);
  input->ProcessWindowEvent(wheel);
  EXPECT_EQ(hints, (std::vector<int>{HINT_COMMAND_KEY_DOWN, HINT_COMMAND_KEY_UP, HINT_COMMAND_WHEEL}));

  // The Command Window item hides and shows the bar.
  wxCommandEvent toggle(wxEVT_MENU, WxCommandId(ID_VIEW_COMMAND_BAR));
  frame->ProcessWindowEvent(toggle);
  EXPECT_FALSE(frame->IsCommandBarShown());
  frame->ProcessWindowEvent(toggle);
  EXPECT_TRUE(frame->IsCommandBarShown());

  frame->Interactors().EndActiveCommand();
  frame->Destroy();
  pumpWx();
}

TEST_F(ShellControls, ColourListDrawsSwatchesGreyWhenDisabled) {
  auto *frame = new wxFrame(nullptr, wxID_ANY, "colours", wxDefaultPosition, wxSize(200, 200));
  auto *list = new CColorCheckListBox(frame, wxID_ANY, wxDefaultPosition, wxSize(180, 180));
  EXPECT_EQ(list->AddItem("red", 0x0000FF), 0);
  EXPECT_EQ(list->AddItem("blue", 0xFF0000), 1);
  EXPECT_EQ(list->GetItemCount(), 2u);
  frame->Show();
  pumpWx();

  const wxRect line(0, 0, 160, 20);
  const wxRect swatch = list->SwatchRect(line);
  const wxPoint inside(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
  const auto pixel = [&](size_t n) {
    wxBitmap bitmap(line.width, line.height);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    list->DrawLine(dc, line, n);
    wxColour c;
    dc.GetPixel(inside, &c);
    return c;
  };
  EXPECT_EQ(pixel(0), wxColour(255, 0, 0));
  EXPECT_EQ(pixel(1), wxColour(0, 0, 255));
  list->Check(0, true);
  list->SetSelection(0);
  EXPECT_EQ(pixel(0), wxColour(255, 0, 0));   // checked and selected: the same colour
  list->Disable();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(pixel(0), wxColour(face.Red(), face.Green(), face.Blue()));
  EXPECT_EQ(pixel(1), wxColour(face.Red(), face.Green(), face.Blue()));
  frame->Destroy();
  pumpWx();
}

TEST_F(ShellControls, ExpressionEditReplacesAFinishedTextOnKeyRelease) {
  auto *frame = new wxFrame(nullptr, wxID_ANY, "calc", wxDefaultPosition, wxSize(200, 80));
  auto *edit = new CExpressionEdit(frame, wxID_ANY);
  frame->Show();
  pumpWx();
  struct Case {
    const char *typed, *shown;
  };
  const Case cases[] = {{"2+3*4=", "14"}, {"3,5*2", "3,5*2"}, {"8/0=", "8/0="}, {"2a=", "2a="}};
  for (const Case &c : cases) {
    edit->ChangeValue(c.typed);
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = '=';
    up.SetEventObject(edit);
    edit->ProcessWindowEvent(up);
    EXPECT_EQ(edit->GetValue(), c.shown) << c.typed;
  }
  frame->Destroy();
  pumpWx();
}

}  // namespace
