#pragma once
// The profile: a wxFileConfig in the XDG config folder ("Tarnwick Corporation/Spindara 1.0.ini"),
// groups named as the sections are. Settings go through SettingsProfile on group "Settings".

#include "app/DocSettings.h"

#include <string>

class wxConfigBase;

// The profile file's path under $XDG_CONFIG_HOME (else ~/.config).
std::string ProfilePath();
// Makes the profile the program's wxConfig; values are kept literally (no variable expansion).
wxConfigBase *ProfileOpen();

class WxSettingsProfile : public SettingsProfile {
public:
  explicit WxSettingsProfile(wxConfigBase *config) : config_(config) {}
  int Read(const char *key, std::string *text) override;
  void Write(const char *key, const std::string &text) override;

private:
  wxConfigBase *config_;
};
