/*
 * Builds cutter-location lists through the library's own calls and turns them back into strings a
 * test can compare. OwnedCls holds one list and appends to it through chainable calls, each
 * expecting ST_OK. Reading goes the other way: clsText walks the ring with clsRecords and formats
 * each record with clsRecordText. The record pointers still belong to the list, so they must not
 * outlive it.
 */
#pragma once
// Building cutter-location lists in tests and reading them back as text, one line a record.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"

namespace testsupport {

// A null list and one without records both give an empty vector.
inline std::vector<ClsRecord *> clsRecords(const ClsList *list) {
  std::vector<ClsRecord *> out;
  auto *head = list ? static_cast<ClsRecord *>(list->records) : nullptr;
  if (!head) return out;
  ClsRecord *r = head;
  // The records form a ring, so the walk ends on returning to the head. The size cap stops it if a
  // damaged ring never leads back there.
  do {
    EXPECT_EQ(r->next->prev, r);
    out.push_back(r);
    r = r->next;
  } while (r != head && out.size() < 10000000);
  return out;
}

// Reads the payload as ClsGoto without looking at the record's type, so the caller must check that
// first.
inline Point3 clsPos(const ClsRecord *r) {
  const auto *p = static_cast<const ClsGoto *>(r->payload);
  return {p->x, p->y, p->z};
}

inline bool clsIsPoint(const ClsRecord *r) { return r->type == CLS_GOTO || r->type == CLS_GOTO_AXIS; }

// One line per record: kind and values, and the mark when set.
inline std::string clsRecordText(const ClsRecord *r) {
  // %g keeps six significant digits, so 1.0000001 reads as 1 and smaller differences don't show in
  // the text.
  char buf[256] = "";
  switch (r->type) {
    case CLS_GOTO: {
      const Point3 p = clsPos(r);
      std::snprintf(buf, sizeof buf, "GOTO %g %g %g", p.x, p.y, p.z);
      break;
    }
    case CLS_GOTO_AXIS: {
      const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
      std::snprintf(buf, sizeof buf, "GOTO %g %g %g / %g %g %g", g->x, g->y, g->z, g->i, g->j, g->k);
      break;
    }
    case CLS_CIRCLE: {
      const auto *c = static_cast<const ClsCircle *>(r->payload);
      std::snprintf(buf, sizeof buf, "CIRCLE %g %g %g / %g %g %g / %g", c->centre[0], c->centre[1], c->centre[2],
                    c->axis[0], c->axis[1], c->axis[2], c->radius);
      break;
    }
    case CLS_MOTION: std::snprintf(buf, sizeof buf, "MOTION %d", r->motion); break;
    case CLS_FEED_KIND: {
      const auto *m = static_cast<const ClsFeedKindMark *>(r->payload);
      std::snprintf(buf, sizeof buf, "%s %d", m->word, m->code);
      break;
    }
    case CLS_POST_WORD: {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      // Returns directly, which keeps the words out of the fixed buffer, so the mark has to be
      // added here too. MOTION and START with mark 2 give "MOTION/START mark 2".
      return std::string(w->major) + "/" + w->minor + (r->mark ? " mark " + std::to_string(r->mark) : "");
    }
    default: std::snprintf(buf, sizeof buf, "TYPE %d", r->type); break;
  }
  std::string text = buf;
  if (r->mark) text += " mark " + std::to_string(r->mark);
  return text;
}

inline std::vector<std::string> clsText(const ClsList *list) {
  std::vector<std::string> out;
  for (const ClsRecord *r : clsRecords(list)) out.push_back(clsRecordText(r));
  return out;
}

// A list owned for the scope of a test, with short appenders.
struct OwnedCls {
  ClsList *list = nullptr;
  // The list's frame is the world's.
  OwnedCls() {
    EXPECT_EQ(clsCreate(&list), ST_OK);
    // Sets the diagonal alone; the frame is the identity as long as clsCreate leaves the other
    // entries zero.
    list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
  }
  ~OwnedCls() { clsFree(&list); }
  // A copy would free the same list a second time.
  OwnedCls(const OwnedCls &) = delete;
  OwnedCls &operator=(const OwnedCls &) = delete;
  ClsList *get() const { return list; }

  OwnedCls &start() { return post("MOTION", "START"); }
  OwnedCls &post(const char *major, const char *minor) {
    EXPECT_EQ(clsAddPostWord(major, minor, list), ST_OK);
    return *this;
  }
  OwnedCls &motion(int motionType) {
    EXPECT_EQ(clsAddMotion(motionType, list), ST_OK);
    return *this;
  }
  OwnedCls &color(int code) {
    // Built by hand: the payload is filled first, then bslistAppend links the record into the
    // ring.
    ClsRecord *r = nullptr;
    EXPECT_EQ(clsAllocRecord(CLS_FEED_KIND, list, &r), ST_OK);
    auto *m = static_cast<ClsFeedKindMark *>(r->payload);
    std::strcpy(m->word, "COLOR");
    m->code = code;
    bslistAppend(r, &list->records);
    return *this;
  }
  OwnedCls &at(double x, double y, double z = 0.0) {
    const Point3 p{x, y, z};
    EXPECT_EQ(clsAddPoint(&p, list), ST_OK);
    return *this;
  }
  OwnedCls &move(int feedKind, double x, double y, double z = 0.0) {
    const Point3 p{x, y, z};
    EXPECT_EQ(clsAddMove(feedKind, &p, list), ST_OK);
    return *this;
  }
  // An arc record about centre and axis; its radius from the caller.
  OwnedCls &arc(Point3 centre, Point3 axis, double radius) {
    EXPECT_EQ(clsAddArc(&centre, &axis, radius, list), ST_OK);
    return *this;
  }
};

}  // namespace testsupport
