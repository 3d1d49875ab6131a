#pragma once
// A read-only store of where outside programs are installed, read as typed values under key
// paths. The store is a profile file (wxFileConfig): a group per key path (backslashes become
// slashes) and an entry per value, written "type,data": types 1 (text), 2 (expandable text) and
// 6 (link) carry text, type 4 a decimal number stored as four little-endian bytes, any other
// type its data as text. Nothing is ever written to the store; a missing file is an empty store.

#include <cstdint>
#include <memory>
#include <string>

class wxFileConfig;
class wxInputStream;

enum : int { REG_TYPE_NONE = 0, REG_TYPE_TEXT = 1, REG_TYPE_EXPAND_TEXT = 2, REG_TYPE_NUMBER = 4, REG_TYPE_LINK = 6 };

// One value's bytes and type. The data belongs to the value.
class RegistryValue {
public:
  RegistryValue() = default;
  ~RegistryValue() { Free(); }
  RegistryValue(const RegistryValue &) = delete;
  RegistryValue &operator=(const RegistryValue &) = delete;

  // Frees the old data and holds `bytes` new zero bytes; false when they cannot be had.
  bool Allocate(int bytes);
  void Free();
  std::uint8_t *Data() const { return data_.get(); }
  int Size() const { return size_; }
  int Type() const { return type_; }
  void SetType(int type) { type_ = type; }
  // The data as text: at most Size() bytes, ending at the first NUL.
  std::string Text() const;

private:
  std::unique_ptr<std::uint8_t[]> data_;
  int size_ = 0;
  int type_ = REG_TYPE_NONE;
};

class RegistryReader {
public:
  // The store in the file `storePath` (empty: an empty store).
  explicit RegistryReader(const std::string &storePath);
  // The store read from a stream (tests).
  explicit RegistryReader(wxInputStream &stream);
  virtual ~RegistryReader();

  // Reads the value `name` under `keyPath`: 1 with its bytes and type, 0 when the key or the value
  // is missing or its data is malformed (the value's data is then freed). Creates nothing.
  int ReadValue(const std::string &keyPath, const std::string &name, RegistryValue *value);
  // Reads a text value (types 1, 2, 6) into `out`: 1, or 0 with `out` left as it was.
  int ReadString(const std::string &keyPath, const std::string &name, std::string *out);

private:
  std::unique_ptr<wxFileConfig> store_;
};

// The store of the program: "OutsidePrograms.ini" in the program folder.
std::string RegistryStorePath(const std::string &programFolder);
// The DNC package's key and value of its install folder.
extern const char *const kDncPackageKey;
extern const char *const kDncInstallValue;
