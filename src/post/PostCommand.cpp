/*
 * Parses the comma-separated minor text of post words into plain records. The caller first sets a
 * record's start values with the matching init or clear function, because a parser writes just the
 * members its text names. Every parser gets its fields from splitFields; the keyword words then
 * walk through them, a keyword setting a code or choosing where following numbers go, while tool
 * data and cutter read by position. The codes stored here are the ones the setters in PpgTabUtil
 * compare against.
 */
#include "post/PostCommand.h"

#include "core/array.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/postnum.h"

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The result is a view into field, valid as long as the text behind it. Blanks alone are removed;
// tabs stay.
std::string_view trimmed(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

// The fields of a text cut at every ',', blanks around each removed; empty fields are left out.
int splitFields(const char *text, std::vector<std::string> *fields) {
  fields->clear();
  if (!text || !*text) return ST_OK;
  PtrArray *pieces = nullptr;
  if (arrayCreatePtr(25, 5, &pieces) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  const int count = MStrSplitToArray(text, ',', pieces);
  int status = count < 0 ? STATUS_ERR(ST_NO_MEMORY) : ST_OK;
  // Growing the vector can throw. The exception is caught here so that the malloc'ed pieces and
  // the array below are still freed.
  try {
    for (int i = 0; i < pieces->count && status == ST_OK; ++i) {
      const std::string_view field = trimmed(static_cast<const char *>(pieces->data[i]));
      // Leaving out empty fields moves later ones forward: "1,,3" gives two fields, "1" and "3".
      // The parsers that read by position count fields after this step.
      if (!field.empty()) fields->emplace_back(field);
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  for (int i = 0; i < pieces->count; ++i) std::free(pieces->data[i]);
  arrayFree(pieces);
  return status;
}

// Parsed as an integer and then widened, for numbers kept in double members of the record.
double whole(const std::string &field) { return double(postnumParseInt(field)); }
double real(const std::string &field) { return postnumParseReal(field); }

}  // namespace

// Start values equal the codes of RPM, ON and CLW, so a text with just a number describes a
// clockwise spindle at that many revolutions.
void PostCommandInitSpindle(SpindleWord *word) {
  if (!word) return;
  *word = SpindleWord{};
  word->speedMode = 7;
  word->state = 1;
  word->direction = 5;
  word->speedTypeCode = 10;
}

void PostCommandInitCoolant(CoolantWord *word) {
  if (!word) return;
  *word = CoolantWord{};
  word->timing = 8;
}

void PostCommandInitToolLoad(ToolLoadWord *word) {
  if (!word) return;
  *word = ToolLoadWord{};
  word->compensation = 1;
  word->timing = 7;
  word->manual = 2;
}

void PostCommandInitUnits(UnitsWord *word) {
  if (!word) return;
  *word = UnitsWord{};
  word->timing = 7;
}

void PostCommandClearToolData(ToolDataWord *word) {
  if (word) *word = ToolDataWord{};
}

void PostCommandClearCutter(CutterWord *word) {
  if (word) *word = CutterWord{};
}

// A keyword sets its code and usually where the next numbers go; that choice holds until another
// keyword changes it. "RPM,1200,CLW,MAXRPM,3000" gives speed 1200, direction 5 and maxSpeed 3000.
// A number straight after CLW goes to directionValue, not to the speed.
int PostCommandParseSpindle(const char *text, SpindleWord *word) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  // Which value the next number is: the speed (a real) until a keyword names another.
  enum Expect { SPEED_REAL, SPEED_WHOLE, OFF_VALUE, LOCK_VALUE, DIRECTION_VALUE, RANGE_VALUE, MAX_SPEED };
  Expect e = SPEED_REAL;
  for (const std::string &f : fields) {
    // ON leaves the expectation alone, so in "ON,500" the number is still the speed.
    if (f == "ON") {
      word->state = 1;
    } else if (f == "OFF") {
      word->state = 2;
      e = OFF_VALUE;
    } else if (f == "LOCK") {
      word->state = 3;
      e = LOCK_VALUE;
    } else if (f == "RPM") {
      word->speedMode = 7;
      word->speedTypeCode = 10;
      e = SPEED_WHOLE;
    } else if (f == "CSS") {
      word->speedMode = 8;
      word->speedTypeCode = 11;
      e = SPEED_WHOLE;
    } else if (f == "SFM") {
      word->speedMode = 8;
      e = SPEED_WHOLE;
    } else if (f == "SMM") {
      word->speedMode = 9;
      e = SPEED_WHOLE;
    } else if (f == "CLW") {
      word->direction = 5;
      e = DIRECTION_VALUE;
    } else if (f == "CCLW") {
      word->direction = 6;
      e = DIRECTION_VALUE;
    } else if (f == "RANGE") {
      e = RANGE_VALUE;
    } else if (f == "MAXRPM") {
      // The range names are skipped only while a range is expected; the range value keeps what it
      // had.
      e = MAX_SPEED;
    } else if (e == RANGE_VALUE && (f == "LOW" || f == "MEDIUM" || f == "HIGH")) {
      continue;
    } else {
      switch (e) {
        case SPEED_REAL: word->speed = real(f); break;
        case SPEED_WHOLE: word->speed = whole(f); break;
        case OFF_VALUE: word->offValue = whole(f); break;
        case LOCK_VALUE: word->lockValue = whole(f); break;
        case DIRECTION_VALUE: word->directionValue = whole(f); break;
        case RANGE_VALUE: word->range = real(f); break;
        case MAX_SPEED: word->maxSpeed = whole(f); break;
      }
    }
  }
  // Runs after all fields, since MAXRPM may come before or after the speed. A maximum of 0 counts
  // as not given.
  if (word->maxSpeed == 0.0) word->maxSpeed = word->speed;
  return ST_OK;
}

// Mode and timing are independent, and the last keyword of each kind wins: "ON,FLOOD,NEXT" ends
// with mode 2 and timing 7.
int PostCommandParseCoolant(const char *text, CoolantWord *word) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string &f = fields[i];
    if (f == "MIST") {
      word->mode = 1;
    } else if (f == "FLOOD") {
      word->mode = 2;
    } else if (f == "THRU") {
      word->mode = 3;
    } else if (f == "TAP") {
      word->mode = 4;
    } else if (f == "ON") {
      word->mode = 5;
    } else if (f == "OFF") {
      word->mode = 6;
    } else if (f == "NOW") {
      word->timing = 8;
    } else if (f == "NEXT") {
      // A field that is no keyword counts as the value in first place only; later ones are
      // ignored.
      word->timing = 7;
    } else if (i == 0) {
      word->value = real(f);
    }
  }
  return ST_OK;
}

int PostCommandParseToolLoad(const char *text, ToolLoadWord *word, int *state) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  int local = 0;
  // With a caller's state the expectation carries over from one call to the next, so a word may be
  // continued in another text. Without one each call starts at the tool number.
  int &s = state ? *state : local;
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  for (const std::string &f : fields) {
    if (f == "LENGTH") {
      s = 1;
    } else if (f == "ADJUST") {
      s = 2;
    } else if (f == "RADIUS") {
      s = 3;
    } else if (f == "OFF") {
      word->compensation = 2;
    } else if (f == "NOW") {
      word->timing = 8;
    } else if (f == "NEXT") {
      word->timing = 7;
    } else if (f == "MANUAL") {
      word->manual = 1;
    } else {
      // "5,LENGTH,75,ADJUST,12" gives tool 5, length 75 and register 12. OFF, NOW, NEXT and MANUAL
      // do not touch s, so numbers after them still go to the member chosen before.
      switch (s) {
        case 0: word->toolNumber = postnumParseInt(f); break;
        case 1: word->length = real(f); break;
        case 2: word->adjustRegister = postnumParseInt(f); break;
        case 3:
          // The old radius is kept before it is overwritten: "RADIUS,3,2" ends with previousRadius
          // 3 and radius 2.
          word->previousRadius = word->radius;
          word->radius = real(f);
          break;
        default: break;
      }
    }
  }
  return ST_OK;
}

int PostCommandParseUnits(const char *text, UnitsWord *word) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  // Numbers before UNIT are ignored. After it each field that is no keyword replaces units, so the
  // last one counts.
  bool open = false;
  for (const std::string &f : fields) {
    if (f == "UNIT") {
      open = true;
    } else if (f == "NOW") {
      word->timing = 8;
    } else if (f == "NEXT") {
      word->timing = 7;
    } else if (open) {
      word->units = postnumParseInt(f);
    }
  }
  return ST_OK;
}

int PostCommandParseToolData(const char *text, ToolDataWord *word) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  // Checked before the first write, so a short text changes nothing instead of filling half the
  // record.
  if (fields.size() < 5) return ST_OK;
  word->first = postnumParseInt(fields[0]);
  word->numFlutes = postnumParseInt(fields[1]);
  word->adjustRegister = postnumParseInt(fields[2]);
  word->cutcomRegister = postnumParseInt(fields[3]);
  word->zOffset = real(fields[4]);
  return ST_OK;
}

int PostCommandParseCutter(const char *text, CutterWord *word) {
  if (!word) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<std::string> fields;
  int status = splitFields(text, &fields);
  if (status != ST_OK) return status;
  if (fields.size() < 7) return ST_OK;
  // The word gives a diameter and the record keeps the radius: for "10,1,2,3,4,5,75" value[0] is 5
  // and value[6] is 75. The fifth and sixth fields are stored in exchanged order, so value[4] is 5
  // and value[5] is 4.
  word->value[0] = real(fields[0]) / 2.0;
  word->value[1] = real(fields[1]);
  word->value[2] = real(fields[2]);
  word->value[3] = real(fields[3]);
  word->value[4] = real(fields[5]);
  word->value[5] = real(fields[4]);
  word->value[6] = real(fields[6]);
  return ST_OK;
}
