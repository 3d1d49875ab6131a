#include "post/postrotary.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/cv.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace {

PostVar *slot(int s) { return g_postVarSlots.var[s]; }

double realOf(int s) {
  const PostVar *v = slot(s);
  return v ? v->realValue : 0.0;
}

// The degree factor of rotary statements, as the machines were set up with it.
constexpr double kDegree = 0.017453292519;

void setAngle(double a, int trailingZeros, const PostDefinition *post) {
  const int m = post->GENERALMOTION.NumOfDecimalPlaces;
  const int plus = post->GENERAL.OutputPlusSign;
  PostVar *abs = slot(PVS_ABS_ANGLE);
  if (PostVar *angle = slot(PVS_ANGLE)) {
    const double w = post->GENERAL.Mode == 1 ? a - (abs ? abs->realValue : 0.0) : a;
    TabFormatRealFixed(angle, w, m, trailingZeros, m, plus);
  }
  if (abs) TabFormatRealFixed(abs, a, m, trailingZeros, m, plus);
}

void rotary(const PostClsRotary *p, const PostDefinition *post) {
  const PostGeneralMotion &g = post->GENERALMOTION;
  if (PostVar *axis = slot(PVS_ROTATION_AXIS)) {
    if (std::strcmp(p->axis, "AAXIS") == 0) TabSetText(axis, g.Aaxis);
    else if (std::strcmp(p->axis, "BAXIS") == 0) TabSetText(axis, g.Baxis);
    else if (std::strcmp(p->axis, "CAXIS") == 0) TabSetText(axis, g.Caxis);
  }
  if (PostVar *dir = slot(PVS_ROTATION_DIR)) {
    if (std::strcmp(p->direction, "CLW") == 0) TabSetText(dir, g.ClockwiseRotation);
    else if (std::strcmp(p->direction, "CCLW") == 0) TabSetText(dir, g.CClockwiseRotation);
  }
  const double a = bsRoundDigits(p->angle * kDegree * g.ScaleFactor, g.NumOfDecimalPlaces);
  setAngle(a, post->FEEDRATE.FeedShowTrailingZeros, post);
}

// Rebuilds the text from its bracketed tokens: keep(token) says whether a token stays, and
// keepFront whether the text in front of it stays with it. The text after the last token goes.
template <class Keep>
void filterTokens(std::string *text, Keep keep, bool keepFrontOfDropped) {
  if (!text) return;
  const std::string in = *text;
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = in.find('[', at);
    if (open == std::string::npos) break;
    const size_t close = in.find(']', open + 1);
    if (close == std::string::npos) break;
    const std::string_view token(in.data() + open, close + 1 - open);
    if (keep(token)) {
      out.append(in, at, close + 1 - at);
    } else if (keepFrontOfDropped) {
      out.append(in, at, open - at);
    }
    at = close + 1;
  }
  *text = out;
}

bool isAxis(const Point3 *d, double x, double y, double z) { return d && d->x == x && d->y == y && d->z == z; }

int writeFiltered(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                  void (*filter)(std::string *, const void *), const void *arg) {
  const PtrArray *lines = post ? post->GENERALMOTION.LinearBlock : nullptr;
  if (!lines) return 0;
  int written = 0;
  std::string text;
  for (int i = 0; i < lines->count; ++i) {
    const char *line = static_cast<const char *>(lines->data[i]);
    if (!line || !*line) continue;
    text.assign(line);
    filter(&text, arg);
    if (!text.empty()) written += postWriteBlock(text, post, postNumberedKind(post), table, nc, listFile);
  }
  return written;
}

struct ToolAxisFilter {
  int angleUnchanged;
  int angleModal;
  const Point3 *axis;
};

}  // namespace

void postKeepRotaryWords(std::string *text) {
  filterTokens(
      text,
      [](std::string_view t) {
        return t == "[ROTATION_AXIS]" || t == "[DELIMITER]" || t == "[ROTATION_DIR]" || t == "[ANGLE]" ||
               t == "[FEEDRATE_CODE]" || t == "[ROTATION_FEEDVALUE]";
      },
      true);
}

void postKeepToolAxisWords(int angleUnchanged, int angleModal, const Point3 *rotaryAxis, std::string *text) {
  const bool alongX = isAxis(rotaryAxis, 1.0, 0.0, 0.0);
  const bool alongY = isAxis(rotaryAxis, 0.0, 1.0, 0.0);
  const bool alongZ = isAxis(rotaryAxis, 0.0, 0.0, 1.0);
  const bool modal = angleUnchanged != 0 && angleModal != 0;
  filterTokens(
      text,
      [&](std::string_view t) {
        if (t == "[ROTATION_DIR]") return false;
        if (alongX && t == "[NEXT_Y]") return false;
        if (alongY && t == "[NEXT_X]") return false;
        const bool rotaryWord = t == "[ROTATION_AXIS]" || t == "[ANGLE]";
        if (alongZ && (rotaryWord || t == "[ROTATION_FEEDVALUE]" || t == "[FEEDRATE_CODE]")) return false;
        if (modal && rotaryWord) return false;
        return true;
      },
      false);
}

int postRotaryTable(const PostClsRotary *payload, const PostDefinition *post) {
  if (payload && post) rotary(payload, post);
  return 1;
}

int postRotaryHead(const PostClsRotary *payload, const PostDefinition *post) {
  if (!payload || !post) return 1;
  rotary(payload, post);
  if (PostVar *feed = slot(PVS_ROTATION_FEEDVALUE)) {
    const PostFeedrate &f = post->FEEDRATE;
    const int nr = f.FeedNumOfDecimalPlaces;
    TabFormatRealFixed(feed, bsRoundDigits(payload->feed * f.FeedScaleFactor, nr), nr, f.FeedShowTrailingZeros, nr,
                       post->GENERAL.OutputPlusSign);
  }
  return 1;
}

int postWriteRotaryTableBlocks(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  return writeFiltered(post, table, nc, listFile, [](std::string *t, const void *) { postKeepRotaryWords(t); },
                       nullptr);
}

int postWriteRotaryHeadBlocks(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  return postWriteRotaryTableBlocks(post, table, nc, listFile);
}

int postWriteToolAxisBlocks(int angleUnchanged, int angleModal, const Point3 *rotaryAxis, const PostDefinition *post,
                            PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  const ToolAxisFilter f = {angleUnchanged, angleModal, rotaryAxis};
  return writeFiltered(
      post, table, nc, listFile,
      [](std::string *t, const void *arg) {
        const auto *a = static_cast<const ToolAxisFilter *>(arg);
        postKeepToolAxisWords(a->angleUnchanged, a->angleModal, a->axis, t);
      },
      &f);
}

int postGotoToolAxis(const PostClsPointAxis *payload, const PostClsList *header, int notFirstMove,
                     const PostDefinition *post, int *angleUnchanged) {
  if (angleUnchanged) *angleUnchanged = 1;
  if (!payload || !header || !post) return 0;
  const PostGeneral &gen = post->GENERAL;
  const PostMotion &m = post->MOTION;
  const PostGeneralMotion &gm = post->GENERALMOTION;
  const int n = m.NumOfDecimalPlaces;
  const double tol = postRoundTolerance(n);
  const Point3 q = {header->rotaryCentre[0], header->rotaryCentre[1], header->rotaryCentre[2]};
  const Point3 d = {header->rotaryAxis[0], header->rotaryAxis[1], header->rotaryAxis[2]};

  // The machine point: the distance from the rotary axis becomes the height.
  const Point3 p = {payload->x, payload->y, payload->z};
  const Point3 q1 = {q.x + d.x, q.y + d.y, q.z + d.z};
  Point3 foot;
  double t = 0.0, r = 0.0;
  cvProjectOnLine(&p, &q, &q1, &foot, &t, &r);
  const double h = r + q.z;
  double machine[3] = {p.x, p.y, h};
  if (std::fabs(d.x - 1.0) > 1e-6) {
    machine[0] = 0.0;
  } else {
    machine[1] = 0.0;
  }

  const double scale = realOf(PVS_SCALE_FOR_UNITS);
  const double factor[3] = {m.ScaleFactorX, m.ScaleFactorY, m.ScaleFactorZ};
  static constexpr int kNext[3] = {PVS_NEXT_X, PVS_NEXT_Y, PVS_NEXT_Z};
  static constexpr int kCurr[3] = {PVS_CURR_X, PVS_CURR_Y, PVS_CURR_Z};
  static constexpr int kAbs[3] = {PVS_NEXT_ABS_X, PVS_NEXT_ABS_Y, PVS_NEXT_ABS_Z};
  static constexpr int kNonModal[3] = {PVS_NEXT_NONMDL_X, PVS_NEXT_NONMDL_Y, PVS_NEXT_NONMDL_Z};
  int changed = 0;
  for (int a = 0; a < 3; ++a) {
    double v = scale * machine[a] * factor[a];
    if (a == 2) v += realOf(PVS_TOOL_ZOFFSET);
    v = bsRoundDigits(v, n);
    PostVar *next = slot(kNext[a]);
    PostVar *abs = slot(kAbs[a]);
    if (!next || !abs) continue;
    TabCopyVar(slot(kCurr[a]), next);
    const double last = abs->realValue;
    if (notFirstMove == 0 || gen.ModalXYZ == 0 || std::fabs(v - last) > tol) {
      next->modalState = PV_PENDING;
      postFormatMotion(next, gen.Mode == 1 ? v - last : v, post);
      postFormatMotion(abs, v, post);
      TabCopyVar(slot(kNonModal[a]), next);
      ++changed;
    } else {
      next->modalState = PV_WRITTEN;
    }
  }

  // The angle that turns the last tool axis into this one.
  const double g = gm.ScaleFactor;
  const double absAngle = realOf(PVS_ABS_ANGLE);
  const double a0 = g != 0.0 ? absAngle / g : 0.0;
  const Point3 prev = {realOf(PVS_PREV_I), realOf(PVS_PREV_J), realOf(PVS_PREV_K)};
  const Point3 axis = {payload->i, payload->j, payload->k};
  const Point3 x = {prev.y * axis.z - prev.z * axis.y, prev.z * axis.x - prev.x * axis.z,
                    prev.x * axis.y - prev.y * axis.x};
  const double lx = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
  const bool opposite =
      std::fabs(prev.x + axis.x) <= 1e-14 && std::fabs(prev.y + axis.y) <= 1e-14 && std::fabs(prev.z + axis.z) <= 1e-14;
  double angle = a0;
  if (lx < 1e-14 && !opposite) {
    angle = a0;
  } else if (gm.RestrictToPositiveAngles == 0) {
    if (lx < 1e-14) {
      angle = a0 + std::numbers::pi;
    } else {
      const Point3 u = {x.x / lx, x.y / lx, x.z / lx};
      double turn = 0.0;
      bsAngleBetweenVectors(&prev, &axis, &u, &turn);
      if (u.x * d.x + u.y * d.y + u.z * d.z < 0.0) turn = -turn;
      angle = a0 - turn;
    }
  } else {
    const Point3 up = {0.0, 0.0, 1.0};
    double turn = 0.0;
    bsAngleBetweenVectors(&up, &axis, &d, &turn);
    turn = -turn;
    if (turn < 0.0) turn += 2.0 * std::numbers::pi;
    double l = std::fabs(a0);
    if (l <= 1e-14 && turn > std::numbers::pi) l = 2.0 * std::numbers::pi;
    if (std::fabs(l - turn) <= 1e-14) {
      angle = a0;
    } else if (turn < l) {
      angle = turn;
    } else {
      angle = -turn;
    }
  }
  const int md = gm.NumOfDecimalPlaces;
  const double scaled = angle * g;
  const double rounded = bsRoundDigits(scaled, md);
  if (angleUnchanged) *angleUnchanged = std::fabs(rounded - absAngle) > postRoundTolerance(md) ? 0 : 1;
  const int plus = gen.OutputPlusSign;
  if (PostVar *var = slot(PVS_ANGLE))
    TabFormatRealFixed(var, gen.Mode == 1 ? rounded - absAngle : rounded, md, gm.ShowTrailingZeros, md, plus);
  if (PostVar *var = slot(PVS_ABS_ANGLE)) TabFormatRealFixed(var, scaled, md, gm.ShowTrailingZeros, md, plus);
  const double ijk[3] = {payload->i, payload->j, payload->k};
  static constexpr int kPrev[3] = {PVS_PREV_I, PVS_PREV_J, PVS_PREV_K};
  for (int a = 0; a < 3; ++a) {
    if (PostVar *var = slot(kPrev[a])) TabFormatRealFixed(var, ijk[a], n, m.ShowMotionTrailingZeros, n, plus);
  }
  return changed;
}
