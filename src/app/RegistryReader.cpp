#include "app/RegistryReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <wx/fileconf.h>
#include <wx/debug.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/stream.h>

const char *const kDncPackageKey = "SOFTWARE\\Xpert CNC Technologies, LLC.\\Xpert-DNC\\Startup";
const char *const kDncInstallValue = "InstallDirectory";

namespace {

// The store's text comes from outside: the parser's own checks on malformed lines (empty names,
// repeated groups) must not reach the user as assertion messages. Off for a parse, then restored.
class QuietParse {
public:
  QuietParse() : previous_(wxSetAssertHandler(nullptr)) {}
  ~QuietParse() { wxSetAssertHandler(previous_); }
  QuietParse(const QuietParse &) = delete;
  QuietParse &operator=(const QuietParse &) = delete;

private:
  wxLogNull noLog_;
  wxAssertHandler_t previous_;
};

wxString groupOf(const std::string &keyPath) {
  std::string group = "/";
  for (const char c : keyPath) group += c == '\\' ? '/' : c;
  while (group.size() > 1 && group.back() == '/') group.pop_back();
  return wxString::FromUTF8(group);
}

}  // namespace

bool RegistryValue::Allocate(int bytes) {
  Free();
  if (bytes < 0) return false;
  data_.reset(new (std::nothrow) std::uint8_t[size_t(bytes) + 1]());
  if (!data_) return false;
  size_ = bytes;
  return true;
}

void RegistryValue::Free() {
  data_.reset();
  size_ = 0;
}

std::string RegistryValue::Text() const {
  if (!data_ || size_ <= 0) return {};
  const char *text = reinterpret_cast<const char *>(data_.get());
  return std::string(text, strnlen(text, size_t(size_)));
}

RegistryReader::RegistryReader(const std::string &storePath) {
  // Read from a stream: the store has no file to write back to. An absent file reads as empty;
  // lines the store cannot parse are skipped without a message.
  QuietParse quiet;
  wxMemoryInputStream nothing(nullptr, 0);
  std::unique_ptr<wxFileInputStream> file;
  if (!storePath.empty() && wxFileExists(wxString::FromUTF8(storePath))) {
    file = std::make_unique<wxFileInputStream>(wxString::FromUTF8(storePath));
  }
  if (file && file->IsOk()) store_ = std::make_unique<wxFileConfig>(*file);
  else store_ = std::make_unique<wxFileConfig>(nothing);
  store_->DisableAutoSave();
  store_->SetExpandEnvVars(false);
}

RegistryReader::RegistryReader(wxInputStream &stream) {
  QuietParse quiet;
  store_ = std::make_unique<wxFileConfig>(stream);
  store_->DisableAutoSave();
  store_->SetExpandEnvVars(false);
}

RegistryReader::~RegistryReader() = default;

int RegistryReader::ReadValue(const std::string &keyPath, const std::string &name, RegistryValue *value) {
  if (!value) return 0;
  const wxString group = groupOf(keyPath);
  const wxString entry = group + "/" + wxString::FromUTF8(name);
  wxString text;
  if (!store_->HasGroup(group) || !store_->Read(entry, &text)) {
    value->Free();
    return 0;
  }
  const std::string raw = text.utf8_string();
  const size_t comma = raw.find(',');
  char *end = nullptr;
  errno = 0;
  const long type = comma == std::string::npos ? 0 : std::strtol(raw.c_str(), &end, 10);
  if (comma == std::string::npos || comma == 0 || end != raw.c_str() + comma || errno != 0 || type < 0 ||
      type > INT_MAX) {
    value->Free();
    return 0;
  }
  const std::string data = raw.substr(comma + 1);
  if (type == REG_TYPE_NUMBER) {
    errno = 0;
    const unsigned long long n = std::strtoull(data.c_str(), &end, 10);
    if (data.empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull || !value->Allocate(4)) {
      value->Free();
      return 0;
    }
    for (int i = 0; i < 4; ++i) value->Data()[i] = std::uint8_t((n >> (8 * i)) & 0xFF);
  } else {
    // Text is stored with its terminating NUL, as the system keeps it.
    const bool isText = type == REG_TYPE_TEXT || type == REG_TYPE_EXPAND_TEXT || type == REG_TYPE_LINK;
    if (data.size() > size_t(INT_MAX) - 1 || !value->Allocate(int(data.size() + (isText ? 1 : 0)))) {
      value->Free();
      return 0;
    }
    std::memcpy(value->Data(), data.data(), data.size());
  }
  value->SetType(int(type));
  return 1;
}

int RegistryReader::ReadString(const std::string &keyPath, const std::string &name, std::string *out) {
  RegistryValue value;
  if (!out || !ReadValue(keyPath, name, &value)) return 0;
  const int type = value.Type();
  if (type != REG_TYPE_TEXT && type != REG_TYPE_EXPAND_TEXT && type != REG_TYPE_LINK) return 0;
  *out = value.Text();
  return 1;
}

std::string RegistryStorePath(const std::string &programFolder) {
  if (programFolder.empty()) return {};
  const char last = programFolder.back();
  return programFolder + (last == '/' || last == '\\' ? "" : "/") + "OutsidePrograms.ini";
}
