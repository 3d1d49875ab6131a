/*
 * Keeps the program's settings in a wxFileConfig file in the user's config folder and reads and
 * writes single text values in its Settings group. ProfileOpen makes that object the current
 * wxConfig, which a WxSettingsProfile then wraps.
 */
#include "app/WxProfile.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <cstdlib>

std::string ProfilePath() {
  std::string base;
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules ask.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/Tarnwick Corporation/Spindara 1.0.ini";
}

wxConfigBase *ProfileOpen() {
  const wxString path = wxString::FromUTF8(ProfilePath());
  wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
  auto *config = new wxFileConfig("Spindara 1.0", "Tarnwick Corporation", path, wxEmptyString,
                                  wxCONFIG_USE_LOCAL_FILE);
  config->SetExpandEnvVars(false);
  config->SetUmask(0077);
  // Set hands back the config that was current before, now ours to delete.
  delete wxConfigBase::Set(config);
  return config;
}

int WxSettingsProfile::Read(const char *key, std::string *text) {
  if (!config_) return 0;
  wxString value;
  if (!config_->Read(wxString("/Settings/") + key, &value)) return 0;
  if (text) *text = value.utf8_string();
  return 1;
}

void WxSettingsProfile::Write(const char *key, const std::string &text) {
  if (config_) config_->Write(wxString("/Settings/") + key, wxString::FromUTF8(text));
}
