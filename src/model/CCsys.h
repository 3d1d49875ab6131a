#pragma once
// Named coordinate systems of a document. The list always ends with "MCS" and then "WCS"; new
// entries go to the head, so index 0 is the newest. The part file stores the list as an int32
// count and 236-byte records (name[129], int32 visible, R, G, B, int32 reserved flag, origin and
// the X, Y, Z axes as doubles), head first.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "model/MObject.h"

constexpr int kCsysRecordBytes = 236;
constexpr int kCsysNameField = 129;
constexpr int MODEL_TYPE_CSYS = 0x800;

// Origin, X axis, Y axis, Z axis.
using CsysFrame = std::array<double, 12>;
extern const CsysFrame kCsysIdentity;

class CCsys : public MObject {
public:
  CCsys() { m_type = MODEL_TYPE_CSYS; }
  CCsys(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double frame[12]);
  const char *GetRuntimeClassName() const override { return "CCsys"; }
  void SetStamp(int stamp) override { m_csysStamp = stamp; }
  int GetStamp() const override { return m_csysStamp; }

  // Name (cut to 128 bytes on a character boundary), flags, colour and, when given, the frame.
  void SetAttributes(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double *frame);
  void SetFrame(const double frame[12]);
  const double *GetFrame() const { return m_frame ? m_frame->data() : nullptr; }
  void SetName(const char *name);
  const std::string &GetName() const { return m_name; }

  // 0 or -17. Read: 0, or -18 for a short or damaged record (a number that is not finite).
  int Write(SafeWriter *file) const;
  int Read(BinReader *file);

  std::unique_ptr<CsysFrame> m_frame;
  bool m_visible = false;
  uint8_t m_color[3] = {0, 0, 0};
  bool m_reserved = false;
  int m_csysStamp = 0;

private:
  std::string m_name;
};

using CsysVector = std::vector<std::unique_ptr<CCsys>>;

class CCsysList {
public:
  static constexpr const char *kWorldName = "WCS";
  static constexpr const char *kMachineName = "MCS";
  static constexpr uint8_t kMachineColor[3] = {0, 255, 0};

  // Adds "WCS" in the given colour and "MCS" in green, both visible with the identity frame.
  explicit CCsysList(const uint8_t worldColor[3]);
  CCsysList(const CCsysList &) = delete;
  CCsysList &operator=(const CCsysList &) = delete;

  int GetCount() const { return int(m_entries.size()); }
  CCsys *GetAt(int index) const;
  bool Add(const char *name, bool visible, const uint8_t rgb[3], bool reserved, const double frame[12]);
  // A visible entry; without a colour it takes the list's world colour.
  bool AddFromCPlane(const char *name, const uint8_t *rgb, const double frame[12]);
  // "WCS" and "MCS" stay (message); a visible entry removed redraws the views.
  void Remove(int index);
  void Rename(int index, const char *name);

  std::string GetName(int index) const;
  bool GetColor(int index, uint8_t rgb[3]) const;
  void SetColor(int index, const uint8_t rgb[3]);
  bool IsVisible(int index) const;
  void SetVisible(int index, bool visible);
  const double *GetFrame(int index) const;
  void SetFrame(int index, const double frame[12]);
  // The manager's actions: the construction plane takes the entry's frame (the entry shown, the
  // grid too); the view looks down the entry's Z axis with its Y axis up.
  void AlignWithCPlane(int index);
  void SetViewToCsys(int index);
  int GetMcsIndex() const { return GetCount() - 2; }
  void ResetMcs();
  int CountNameMatches(const char *name) const;

  int Write(SafeWriter *file) const;
  // The file's entries in file order; none (0) for a count of 0; -18, with none, for a damaged
  // section.
  static int Read(BinReader *file, CsysVector *out);
  // Takes the read entries. Replace: the document's entries are freed and the file's taken in
  // file order under unique names, with "MCS" and "WCS" moved to the end (made afresh when the
  // file lacks them). Otherwise the file's "WCS" and "MCS" are dropped and the others go to the
  // head under unique names.
  int Merge(bool replace, CsysVector *read);

private:
  std::string UniqueName(const char *name) const;
  std::unique_ptr<CCsys> MakeStandard(const char *name) const;

  CsysVector m_entries;
  uint8_t m_worldColor[3];
};
