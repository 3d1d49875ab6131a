#include "app/ParamPageModel.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/NumberTextCheck.h"
#include "core/numtext.h"

const char *const kEnterNumberText = "Please enter a number.";
const char *const kEnterIntegerText = "Please enter an integer.";
const char *const kEnterNumberRangeText = "Please enter a number between %1 and %2.";
const char *const kEnterIntegerRangeText = "Please enter an integer between %1 and %2.";

namespace {

// Steps of the unit systems: one millimetre, a tenth of an inch.
constexpr double kUnitStepMm = 1.0;
constexpr double kUnitStepInch = 0.1;

// The message with %1 and %2 replaced by the texts as they are.
std::string fillMessage(const char *message, const std::string &first, const std::string &second) {
  std::string out;
  for (const char *p = message; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      out += p[1] == '1' ? first : second;
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

bool isEdit(FieldKind kind) {
  return kind == FieldKind::DoubleEdit || kind == FieldKind::FloatEdit || kind == FieldKind::IntEdit;
}

bool fieldFits(std::span<const RecordRef> records, const RecordField &field, std::size_t width) {
  if (field.record < 0 || std::size_t(field.record) >= records.size()) return false;
  const RecordRef &r = records[std::size_t(field.record)];
  return r.data != nullptr && field.offset <= r.size && width <= r.size - field.offset;
}

std::size_t widthOf(FieldType type) {
  switch (type) {
    case FieldType::Int32: return sizeof(int32_t);
    case FieldType::Double: return sizeof(double);
    case FieldType::Float: return sizeof(float);
    case FieldType::None: break;
  }
  return 0;
}

bool readField(std::span<const RecordRef> records, const RecordField &field, double *value) {
  const std::size_t width = widthOf(field.type);
  if (width == 0 || !fieldFits(records, field, width)) return false;
  const auto *at = static_cast<const unsigned char *>(records[std::size_t(field.record)].data) + field.offset;
  switch (field.type) {
    case FieldType::Int32: {
      int32_t v;
      std::memcpy(&v, at, sizeof v);
      *value = v;
      return true;
    }
    case FieldType::Double: {
      double v;
      std::memcpy(&v, at, sizeof v);
      *value = v;
      return true;
    }
    case FieldType::Float: {
      float v;
      std::memcpy(&v, at, sizeof v);
      *value = v;
      return true;
    }
    case FieldType::None: break;
  }
  return false;
}

void writeField(std::span<const RecordRef> records, const RecordField &field, double value) {
  const std::size_t width = widthOf(field.type);
  if (width == 0 || !fieldFits(records, field, width)) return;
  auto *at = static_cast<unsigned char *>(records[std::size_t(field.record)].data) + field.offset;
  switch (field.type) {
    case FieldType::Int32: {
      const int32_t v = ParamToInt(value);
      std::memcpy(at, &v, sizeof v);
      return;
    }
    case FieldType::Double:
      std::memcpy(at, &value, sizeof value);
      return;
    case FieldType::Float: {
      const float v = ParamToFloat(value);
      std::memcpy(at, &v, sizeof v);
      return;
    }
    case FieldType::None: return;
  }
}

}  // namespace

float ParamToFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return float(value);
}

int32_t ParamToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);
}

double ParamUnitStep(int unitMode) { return unitMode == UNIT_MODE_MM ? kUnitStepMm : kUnitStepInch; }

ParamPageModel::ParamPageModel(std::vector<PageField> fields, PageHooks hooks)
    : fields_(std::move(fields)), hooks_(std::move(hooks)) {
  // A member is a float or a double when one of its edits says so, else an int.
  for (const PageField &f : fields_) {
    if (f.member == nullptr) continue;
    Member &m = members_[f.member];
    if (f.kind == FieldKind::FloatEdit) m.type = MemberType::Float;
    else if (f.kind == FieldKind::DoubleEdit && m.type != MemberType::Float) m.type = MemberType::Double;
  }
  for (const PageField &f : fields_) {
    if (f.member == nullptr || f.initial == 0) continue;
    Member &m = members_[f.member];
    m.value = rounded(m.type, f.initial);
  }
  ComputeSteps(unitMode_);
}

const PageField *ParamPageModel::Field(const std::string &control) const {
  for (const PageField &f : fields_) {
    if ((f.control && control == f.control) || (f.spin && control == f.spin)) return &f;
  }
  return nullptr;
}

double ParamPageModel::rounded(MemberType type, double value) const {
  switch (type) {
    case MemberType::Float: return double(ParamToFloat(value));
    case MemberType::Int: return double(ParamToInt(value));
    case MemberType::Double: break;
  }
  return value;
}

double ParamPageModel::Get(const std::string &member) const {
  auto it = members_.find(member);
  return it == members_.end() ? 0.0 : it->second.value;
}

void ParamPageModel::Set(const std::string &member, double value) {
  auto it = members_.find(member);
  if (it == members_.end()) return;
  it->second.value = rounded(it->second.type, value);
}

double ParamPageModel::Extra(const std::string &name) const {
  auto it = extras_.find(name);
  return it == extras_.end() ? 0.0 : it->second;
}

void ParamPageModel::Load(std::span<const RecordRef> records, int unitMode) {
  std::map<std::string, bool> done;
  for (const PageField &f : fields_) {
    if (f.member == nullptr || f.loadFrom.record < 0 || done[f.member]) continue;
    double v = 0;
    if (!readField(records, f.loadFrom, &v)) continue;
    done[f.member] = true;
    switch (f.conversion) {
      case Conversion::InvertedFlag: v = v == 0 ? 1 : 0; break;
      case Conversion::ZeroOneFlag: v = v != 0 ? 1 : 0; break;
      case Conversion::Plain: break;
    }
    if (f.kind == FieldKind::List && !f.listCodes.empty()) {
      auto at = std::find(f.listCodes.begin(), f.listCodes.end(), ParamToInt(v));
      v = at == f.listCodes.end() ? 0 : double(at - f.listCodes.begin());
    }
    Set(f.member, v);
  }
  if (hooks_.afterLoad) hooks_.afterLoad(*this);
  ComputeSteps(unitMode);
}

void ParamPageModel::Store(std::span<const RecordRef> records) {
  if (hooks_.beforeStore) hooks_.beforeStore(*this);
  std::map<std::string, bool> done;
  for (const PageField &f : fields_) {
    if (f.member == nullptr || f.storeTo.record < 0 || done[f.member]) continue;
    done[f.member] = true;
    double v = Get(f.member);
    switch (f.conversion) {
      case Conversion::InvertedFlag: v = v == 0 ? 1 : 0; break;
      case Conversion::ZeroOneFlag: v = v != 0 ? 1 : 0; break;
      case Conversion::Plain: break;
    }
    if (f.kind == FieldKind::List && !f.listCodes.empty()) {
      const int index = std::clamp(ParamToInt(v), 0, int(f.listCodes.size()) - 1);
      v = f.listCodes[std::size_t(index)];
    }
    writeField(records, f.storeTo, v);
  }
}

void ParamPageModel::ComputeSteps(int unitMode) {
  unitMode_ = unitMode;
  const double unit = ParamUnitStep(unitMode);
  steps_.clear();
  for (const PageField &f : fields_) {
    if (f.control == nullptr) continue;
    double s = 0;
    switch (f.step) {
      case StepKind::None: continue;
      case StepKind::Fixed: s = f.stepValue; break;
      case StepKind::Unit: s = unit; break;
      case StepKind::Computed: s = f.computeStep ? f.computeStep(*this) : 0; break;
    }
    if (f.bound == BoundKind::IntegerCount) s = 1;
    // A step that cannot move the value (a tolerance loaded as 0, say) takes the unit step.
    if (!(s > 0) || !std::isfinite(s)) s = unit;
    steps_[f.control] = s;
  }
}

double ParamPageModel::StepOf(const std::string &control) const {
  const PageField *f = Field(control);
  if (f == nullptr || f->control == nullptr) return 0;
  auto it = steps_.find(f->control);
  return it == steps_.end() ? 0 : it->second;
}

std::string ParamPageModel::Text(const std::string &control) const {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr) return {};
  const double v = Get(f->member);
  switch (f->kind) {
    case FieldKind::FloatEdit: return numtextString("%.6g", v);
    case FieldKind::DoubleEdit: return numtextString("%.15g", v);
    case FieldKind::IntEdit: return numtextString("%d", ParamToInt(v));
    default: break;
  }
  return {};
}

std::string ParamPageModel::ReadText(const std::string &control, const std::string &text) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr || !isEdit(f->kind)) return {};
  if (f->kind == FieldKind::IntEdit) {
    int v = 0;
    if (!numtextToInt(text.c_str(), &v)) return kEnterIntegerText;
    if (f->hasRange && (v < f->rangeMin || v > f->rangeMax)) {
      return fillMessage(kEnterIntegerRangeText, numtextString("%d", ParamToInt(f->rangeMin)),
                         numtextString("%d", ParamToInt(f->rangeMax)));
    }
    Set(f->member, v);
    return {};
  }
  double v = 0;
  if (!numtextToDouble(text.c_str(), &v) || !std::isfinite(v)) return kEnterNumberText;
  if (f->hasRange && (v < f->rangeMin || v > f->rangeMax)) {
    const bool single = f->kind == FieldKind::FloatEdit;
    const auto shown = [single](double bound) {
      return single ? numtextString("%.6g", bound) : numtextString("%.15g", bound);
    };
    return fillMessage(kEnterNumberRangeText, shown(f->rangeMin), shown(f->rangeMax));
  }
  Set(f->member, v);
  return {};
}

bool ParamPageModel::FocusLossChanges(const std::string &control, const std::string &text) const {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr || !isEdit(f->kind) || !f->checkOnFocusLoss) return false;
  if (f->waitWhileTyping && !IsNumberTextComplete(text)) return false;
  double v = 0;
  if (!numtextToDouble(text.c_str(), &v) || !std::isfinite(v)) return false;
  const Member &m = members_.at(f->member);
  return rounded(m.type, v) != m.value;
}

void ParamPageModel::ApplyBound(const std::string &control) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr) return;
  const Member &m = members_.at(f->member);
  double step = StepOf(f->control);
  step = rounded(m.type, step > 0 ? step : ParamUnitStep(unitMode_));
  double v = m.value;
  bound(*f, step, &v);
  if (f->hasUpper && v > f->upper) v = f->upper;
  Set(f->member, v);
  if (hooks_.afterChange) hooks_.afterChange(*this);
}

void ParamPageModel::Click(const std::string &control) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr) return;
  const int current = ParamToInt(Get(f->member));
  switch (f->kind) {
    case FieldKind::Radio: Set(f->member, f->code); break;
    case FieldKind::CheckFlag: Set(f->member, current != 0 ? 0 : 1); break;
    case FieldKind::CheckBit: Set(f->member, current ^ f->code); break;
    default: return;
  }
  if (hooks_.afterChange) hooks_.afterChange(*this);
}

void ParamPageModel::SelectListIndex(const std::string &control, int index) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr || f->kind != FieldKind::List) return;
  Set(f->member, index);
  if (hooks_.afterChange) hooks_.afterChange(*this);
}

void ParamPageModel::bound(const PageField &field, double step, double *value) const {
  switch (field.bound) {
    case BoundKind::PositiveStepFloor:
      if (!(*value > 0)) *value = step;
      break;
    case BoundKind::NotNegative:
      if (*value < 0) *value = 0;
      break;
    case BoundKind::NotNegativeStep:
      if (*value < 0) *value = step;
      break;
    case BoundKind::IntegerCount:
      if (*value < 1) *value = 1;
      break;
    case BoundKind::None: break;
  }
}

bool ParamPageModel::Spin(const std::string &control, bool up) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr || !isEdit(f->kind)) return false;
  double step = StepOf(f->control);
  if (!(step > 0)) return false;
  const Member &m = members_.at(f->member);
  // A float member steps in its own precision, so that a value equal to the step steps to 0.
  step = rounded(m.type, step);
  if (m.type == MemberType::Int) step = std::max(1.0, std::round(step));
  double v = m.value;
  if (up) {
    v += step;
    if (f->hasUpper && v > f->upper) v = f->upper;
    // A positive field never takes a value that is not above 0, whichever arrow.
    if (f->bound == BoundKind::PositiveStepFloor && !(v > 0)) v = step;
  } else {
    v -= step;
    bound(*f, step, &v);
  }
  Set(f->member, v);
  if (hooks_.afterChange) hooks_.afterChange(*this);
  return true;
}

void ParamPageModel::Pick(const std::string &control, const Point3 &picked) {
  const PageField *f = Field(control);
  if (f == nullptr || f->member == nullptr || f->kind != FieldKind::Pick) return;
  switch (f->pick) {
    case PickRule::LevelZ: Set(f->member, picked.z); break;
    case PickRule::DepthFromTop: Set(f->member, Extra(f->pickExtra ? f->pickExtra : "") - picked.z); break;
    case PickRule::PointXZ:
      Set(f->member, picked.x);
      if (f->pickExtra != nullptr) Set(f->pickExtra, picked.z);
      break;
  }
}

bool ParamPageModel::IsEnabled(const PageField &field) const {
  if (field.enable.member == nullptr) return true;
  const int v = ParamToInt(Get(field.enable.member));
  return std::find(field.enable.values.begin(), field.enable.values.end(), v) != field.enable.values.end();
}

void ParamPageModel::UpdateControls(PageControls *controls) const {
  if (controls == nullptr) return;
  for (const PageField &f : fields_) {
    if (f.control == nullptr || f.member == nullptr || f.ownCheck) continue;
    const int v = ParamToInt(Get(f.member));
    switch (f.kind) {
      case FieldKind::Radio: controls->SetChecked(f.control, v == f.code); break;
      case FieldKind::CheckFlag: controls->SetChecked(f.control, v != 0); break;
      case FieldKind::CheckBit: controls->SetChecked(f.control, (v & f.code) != 0); break;
      default: break;
    }
  }
  for (const PageField &f : fields_) {
    if (f.control == nullptr || f.kind == FieldKind::Picture || f.ownEnable) continue;
    const bool on = IsEnabled(f);
    controls->EnableControl(f.control, on);
    if (f.spin) controls->EnableControl(f.spin, on);
  }
  for (const PageField &f : fields_) {
    if (f.control == nullptr || f.kind != FieldKind::Picture || f.pictures.empty()) continue;
    const int v = f.member ? ParamToInt(Get(f.member)) : 0;
    int picture = f.pictures.front().second;
    for (const auto &[mode, number] : f.pictures) {
      if (mode == v) picture = number;
    }
    controls->ShowPicture(f.control, picture);
  }
  for (const PageField &f : fields_) {
    if (f.control == nullptr || f.kind != FieldKind::List || f.member == nullptr) continue;
    controls->FillList(f.control, f.listItems, ParamToInt(Get(f.member)));
  }
  if (hooks_.extraUpdate) hooks_.extraUpdate(*this, controls);
  if (hooks_.markModified) controls->SetModified();
}
