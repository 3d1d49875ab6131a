/*
 * Moves a post definition between its file, the record in post and the values the pages hold.
 * LoadFile fills the record only; PostToPages then turns it into page values, and PagesToPost goes
 * the other way before each write. The record's text arrays are never shared with the pages, which
 * hold their texts as plain strings. The modified count ties the rest together: it decides whether
 * Save is enabled and whether Close asks. Init must succeed before the other steps, since they
 * work on the record and tables it builds.
 */
#include "post/ZQPostGen/PpgSheetModel.h"

#include "core/array.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/Tab.h"
#include "post/ZQPostGen/PpgStrings.h"

#include <charconv>
#include <filesystem>
#include <cstdlib>

namespace {

// The fields no page shows: they keep what the file or the defaults gave them.
struct UnmovedFields {
  std::string x, y, z;
  int32_t xyzZeros = 0, xyzDigits = 0;
  int32_t rapidFormat = 0;
  std::string i, j, k, r;
  int32_t activePlane = 0;
  std::string adjust;
  int32_t positiveAngles = 0;
  std::string feed, inc, dwell, orient, clear;

  // Must be taken before copyGroups overwrites the record with the page values; restore then puts
  // these fields back.
  explicit UnmovedFields(const PostDefinition &p)
      : x(p.GENERAL.XRegister), y(p.GENERAL.YRegister), z(p.GENERAL.ZRegister),
        xyzZeros(p.GENERAL.XYZShowLeadingZeros), xyzDigits(p.GENERAL.XYZLeadingZerosNumOfDigit),
        rapidFormat(p.MOTION.RapidFormat), i(p.CIRCLE.IRegister), j(p.CIRCLE.JRegister), k(p.CIRCLE.KRegister),
        r(p.CIRCLE.RRegister), activePlane(p.CIRCLE.ActivePlane), adjust(p.TOOLCHANGE.AdjustRegister),
        positiveAngles(p.GENERALMOTION.RestrictToPositiveAngles), feed(p.CYCLES.FeedrateRegister),
        inc(p.CYCLES.IncRegister), dwell(p.CYCLES.DwellRegister), orient(p.CYCLES.OrientRegister),
        clear(p.CYCLES.ClearRegister) {}

  void restore(PostDefinition *p) const {
    p->GENERAL.XRegister = x;
    p->GENERAL.YRegister = y;
    p->GENERAL.ZRegister = z;
    p->GENERAL.XYZShowLeadingZeros = xyzZeros;
    p->GENERAL.XYZLeadingZerosNumOfDigit = xyzDigits;
    p->MOTION.RapidFormat = rapidFormat;
    p->CIRCLE.IRegister = i;
    p->CIRCLE.JRegister = j;
    p->CIRCLE.KRegister = k;
    p->CIRCLE.RRegister = r;
    p->CIRCLE.ActivePlane = activePlane;
    p->TOOLCHANGE.AdjustRegister = adjust;
    p->GENERALMOTION.RestrictToPositiveAngles = positiveAngles;
    p->CYCLES.FeedrateRegister = feed;
    p->CYCLES.IncRegister = inc;
    p->CYCLES.DwellRegister = dwell;
    p->CYCLES.OrientRegister = orient;
    p->CYCLES.ClearRegister = clear;
  }
};

// Copies every group but INFORMATION, keeping the destination's text pointers.
void copyGroups(const PostDefinition &from, PostDefinition *to) {
  // The struct assignment below also copies the raw text pointers. Without putting the old ones
  // back, the destination would lose its own arrays; in PagesToPost it would get the pages' null
  // pointers.
  std::array<PtrArray *, kPpgTextCount> keep{};
  for (int n = 0; n < kPpgTextCount; ++n) keep[size_t(n)] = *ppgTextSlot(to, n);
  // PagesToPost has just set the version numbers here, while the pages still hold those of the
  // loaded file.
  const PostInformation info = to->INFORMATION;
  *to = from;
  to->INFORMATION = info;
  for (int n = 0; n < kPpgTextCount; ++n) *ppgTextSlot(to, n) = keep[size_t(n)];
}

// Two decimals whatever the locale: 3.0 gives "3.00". A number too long for the buffer gives
// "0.00".
std::string fixed2(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.00");
}

std::string folderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Compares the window's present rectangle with the one stored by the last call; a difference means
// the user moved or resized it. That call still returns true, with the present rectangle as the
// result, and later calls return false.
bool PpgListPlacement::Place(int presentLeft, int presentTop, int presentRight, int presentBottom, int x, int y) {
  if (state == 2) return false;
  // On the first call the present rectangle is adopted, so the comparison below succeeds and the
  // window goes to the click.
  if (state == 0) {
    left = presentLeft;
    top = presentTop;
    right = presentRight;
    bottom = presentBottom;
    state = 1;
  }
  if (presentLeft == left && presentTop == top && presentRight == right && presentBottom == bottom) {
    // Size is taken before left and top change. A window at (10, 20)-(110, 220) clicked at (50,
    // 60) goes to (50, 60)-(150, 260).
    const int width = right - left, height = bottom - top;
    left = x;
    top = y;
    right = x + width;
    bottom = y + height;
  } else {
    left = presentLeft;
    top = presentTop;
    right = presentRight;
    bottom = presentBottom;
    state = 2;
  }
  return true;
}

std::string PpgSheetCaption(const std::string &path) { return PpgString(102) + nameOf(path); }

// Result -3 lists the file versions, -4 the macro versions and -5 both pairs.
std::string PpgVersionQuestion(int readResult, const PostInformation &info) {
  std::string q = "Version Information";
  if (readResult == -3 || readResult == -5) {
    q += "\r\nFile Version : " + fixed2(info.Version);
    q += "\r\nZQPost Version : " + fixed2(kPpgSavedVersion);
  }
  if (readResult == -4 || readResult == -5) {
    q += "\r\nMacro version :" + fixed2(info.MacroVersion);
    q += "\r\nZQPostMacro Version:" + fixed2(kPpgSavedMacroVersion);
  }
  q += "\r\nDefault";
  return q;
}

std::string PpgSampleOfLine(const std::string &format, PostVarTable *table) {
  std::string out = format;
  if (!out.empty()) ppgExpandVariables(&out, table);
  return out;
}

std::string PpgSampleOfLines(const std::string &format, PostVarTable *table) {
  std::string text;
  text.reserve(format.size() + 1);
  for (char c : format) {
    if (c != '\r') text.push_back(c);
  }
  // The added LF lets the loop find a last line that has no line end. "A\r\n\r\nB" becomes
  // "A\n\nB\n" and yields samples for A and B only.
  text.push_back('\n');
  std::string out;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; start = lf + 1, lf = text.find('\n', start)) {
    // Tested before expansion, so a line whose variables expand to nothing still gives a CR LF.
    if (lf == start) continue;
    std::string line = text.substr(start, lf - start);
    ppgExpandVariables(&line, table);
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string PpgHelpFileIn(const std::string &programFolder, const std::string &language) {
  const std::string folder = programFolder.empty() || programFolder.back() == '/' ? programFolder : programFolder + "/";
  const std::string own = folder + "Help/PPGHelp" + language + ".htb";
  // The general book is returned without a check that it exists.
  if (!language.empty() && ppgFileExists(own.c_str())) return own;
  return folder + "Help/PPGHelp.htb";
}

std::string PpgStartupMessage(const std::string &path) {
  // The flags start as failures, so one the check leaves untouched counts against the file.
  int missing = 1, unreadable = 1, badHeader = 1;
  ppgCheckFile(path.c_str(), &missing, &unreadable, &badHeader);
  std::error_code ec;
  // A file flagged missing that does exist falls through to the next tests. The error_code
  // overload keeps exists from throwing.
  if (missing && !std::filesystem::exists(path, ec)) return path + "\n" + PpgString(115);
  if (unreadable) return path + "\n" + PpgString(114);
  if (badHeader) return path + "   " + PpgString(110);
  return {};
}

PpgSheetModel::PpgSheetModel() = default;

PpgSheetModel::~PpgSheetModel() {
  ppgFreePost(&post);
  TabFree(&sampleTable);
  TabFree(&explanationTable);
}

// The record comes first because both tables are built from it. ok_ turns true only after every
// step; an early return leaves it false.
int PpgSheetModel::Init() {
  if (ppgCreatePost(&post) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  if (TabCreate(&sampleTable) != ST_OK || TabCreate(&explanationTable) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  if (PpgTabUtilBuildTable(post, &sampleTable, &sampleSlots) != 1) return STATUS_ERR(ST_NO_MEMORY);
  if (LoadExplanations() != 1) return STATUS_ERR(ST_NO_MEMORY);
  PpgTabUtilUpdateTable(post, PUP_PREVIEW, &sampleTable);
  modified = 0;
  helpContext = 107;
  PostToPages();
  ok_ = true;
  return ST_OK;
}

int PpgSheetModel::LoadExplanations() {
  if (PpgTabUtilBuildTable(post, &explanationTable, &explanationSlots) != 1) return 0;
  // Explanations are matched to table entries by index, so both must keep the same order. An entry
  // without one keeps its text.
  for (int n = 0; n < TabCount(explanationTable); ++n) {
    const char *text = PpgTabUtilGetExplanation(n);
    if (text) TabSetText(TabAt(explanationTable, n), text);
  }
  return 1;
}

bool PpgSheetModel::LoadFile(PpgSheetUi *ui) {
  int missing = 1, unreadable = 1, badHeader = 1;
  ppgCheckFile(path.c_str(), &missing, &unreadable, &badHeader);
  if (missing || unreadable) {
    // Only a message: loading goes on with the defaults, and the read result below decides whether
    // the sheet is shown.
    ui->Message(path + "   Cannot Read Default ");
  } else if (badHeader) {
    ui->Message(path + "   " + PpgString(110));
    return false;
  }
  // Defaults go in before the read, so a field the read does not set keeps its default.
  ppgSetDefaults(post);
  const int result = ppgReadFile(path.c_str(), 0, post);
  if (result == 0 || result == 1) return true;
  if (result == -3 || result == -4 || result == -5) {
    if (!ui->AskYesNo(PpgVersionQuestion(result, post->INFORMATION))) return false;
    // Counts as a change, so Save is enabled and Close asks even if the user edits nothing.
    modified = 1;
    return true;
  }
  // A file that cannot be read through is not edited: a save would lose what was not read.
  ui->Message(path + "   " + PpgString(110));
  return false;
}

void PpgSheetModel::PostToPages() {
  copyGroups(*post, &pages.fields);
  pages.fields.INFORMATION = post->INFORMATION;
  for (int n = 0; n < kPpgTextCount; ++n) {
    *ppgTextSlot(&pages.fields, n) = nullptr;
    const PtrArray *lines = *ppgTextSlot(post, n);
    std::string &text = pages.texts[size_t(n)];
    text.clear();
    // A null array gives an empty text and a null entry an empty line. Entries "G90" and "" become
    // "G90\r\n\r\n", which PagesToPost splits into the same two entries.
    for (int i = 0; lines && i < lines->count; ++i) {
      if (lines->data[i]) text += static_cast<const char *>(lines->data[i]);
      text += "\r\n";
    }
  }
}

bool PpgSheetModel::CopyText(PtrArray *target, const std::string &text) {
  char *copy = MStrDup(text);
  if (!copy) return false;
  // On success the array holds the copy; on failure nothing else does, so it is freed here.
  if (arrayAppendPtr(copy, target) != ST_OK) {
    std::free(copy);
    return false;
  }
  return true;
}

int PpgSheetModel::PagesToPost() {
  // Comes before the loop below, which only appends: lines left from an earlier save would
  // otherwise be written twice.
  ppgClearPost(post);
  post->INFORMATION.Version = kPpgSavedVersion;
  post->INFORMATION.MacroVersion = kPpgSavedMacroVersion;
  const UnmovedFields unmoved(*post);
  copyGroups(pages.fields, post);
  unmoved.restore(post);
  // Any value other than 1 is stored as 0.
  post->TOOLCHANGE.Use2DigitFormat = pages.fields.TOOLCHANGE.Use2DigitFormat == 1 ? 1 : 0;
  ppgCutToFields(post);
  for (int n = 0; n < kPpgTextCount; ++n) {
    // One entry per line of the page text (CR LF, LF or CR ends a line), so that empty lines at
    // its end are kept and an empty page text stays an empty text.
    const std::string &text = pages.texts[size_t(n)];
    PtrArray *target = *ppgTextSlot(post, n);
    size_t start = 0;
    while (start < text.size()) {
      const size_t brk = text.find_first_of("\r\n", start);
      const size_t end = brk == std::string::npos ? text.size() : brk;
      if (!CopyText(target, text.substr(start, end - start))) return STATUS_ERR(ST_NO_MEMORY);
      if (brk == std::string::npos) break;
      // CR LF is skipped as one break, a lone CR or LF as one character. "A\r\n\r\nB" gives "A",
      // "" and "B".
      start = brk + (text.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  PpgTabUtilUpdateTable(post, PUP_PREVIEW, &sampleTable);
  return ST_OK;
}

void PpgSheetModel::UpdateSaveButton(PpgSheetUi *ui) const { ui->EnableSave(modified > 0); }

bool PpgSheetModel::WriteAndReport(PpgSheetUi *ui) {
  bool written = false;
  // The order matters: when PagesToPost fails, the record is incomplete and the file is not
  // written. The count is reset only after a successful write, so a failed save still makes Close
  // ask.
  if (PagesToPost() == ST_OK && ppgWriteFile(path.c_str(), post) != 0) {
    modified = 0;
    written = true;
  } else {
    ui->Message("Writing error!!\n" + path);
  }
  UpdateSaveButton(ui);
  return written;
}

bool PpgSheetModel::Save(PpgSheetUi *ui) {
  if (!ui->ValidateActivePage()) return false;
  return WriteAndReport(ui);
}

bool PpgSheetModel::SaveAs(PpgSheetUi *ui) {
  if (!ui->ValidateActivePage()) return false;
  std::string chosen;
  if (!ui->AskSaveAsPath(folderOf(path), nameOf(path), &chosen) || chosen.empty()) return false;
  // Set before the write because WriteAndReport writes to path and names it in its error message.
  // The new path and caption stay even when the write fails.
  path = chosen;
  const bool written = WriteAndReport(ui);
  ui->SetCaption(PpgSheetCaption(path));
  return written;
}

bool PpgSheetModel::Close(PpgSheetUi *ui) {
  // Without changes the question is skipped; Yes ends the sheet without saving.
  return modified <= 0 || ui->AskYesNo("Data(s) have changed.\nDo you want to exit?");
}
