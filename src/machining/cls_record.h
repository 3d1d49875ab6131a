#pragma once
// Reading cutter-location records inside the list modules of machining/: the head of a list,
// point records and their positions, and the feed kind a record sets. Not a public interface.

#include <cstring>

#include "machining/cls.h"

namespace clsrecord {

// The first record; null for no list or an empty one.
inline ClsRecord *headOf(const ClsList *list) { return list ? static_cast<ClsRecord *>(list->records) : nullptr; }

inline bool isPoint(const ClsRecord *r) { return r->type == CLS_GOTO || r->type == CLS_GOTO_AXIS; }

// The position of a point record.
inline Point3 pointOf(const ClsRecord *r) {
  const auto *p = static_cast<const ClsGoto *>(r->payload);  // a ClsGotoAxis begins the same way
  return Point3{p->x, p->y, p->z};
}

inline bool isColorRecord(const ClsRecord *r) {
  if (r->type != CLS_FEED_KIND) return false;
  const auto *mark = static_cast<const ClsFeedKindMark *>(r->payload);
  return std::strncmp(mark->word, "COLOR", sizeof mark->word) == 0;
}

// The feed kind a record sets, -1 for none.
inline int feedKindSetBy(const ClsRecord *r) {
  if (isColorRecord(r)) return clsColorCodeToFeedKind(static_cast<const ClsFeedKindMark *>(r->payload)->code);
  if (r->type == CLS_MOTION) return clsMotionTypeToFeedKind(r->motion);
  return -1;
}

}  // namespace clsrecord
