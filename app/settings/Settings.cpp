#include "app/settings/Settings.h"

#include <cstdlib>
#include <utility>

#include "app/settings/PrivateSave.h"
#include "app/settings/ServiceAddress.h"
#include "app/settings/SettingsText.h"
#include "app/settings/TrustedFile.h"

namespace idq {

// The longest values, quoted, with the section's words around them, make a file that read()
// takes: whatever may be saved reads back.
static_assert(Settings::kMaxCodeBytes + Settings::kMaxAddressBytes + 1024 <=
                  Settings::kMaxFileBytes,
              "a saved file must read back");

namespace {

// XDG_CONFIG_HOME when it is absolute, else empty.
std::string absoluteConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config != nullptr && config[0] == '/' ? std::string(config) : std::string();
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) : std::string();
}

}  // namespace

bool Settings::configHomeKnown() { return !absoluteConfigHome().empty() || !homeFolder().empty(); }

std::string Settings::defaultPath() {
  const std::string config = absoluteConfigHome();
  return pathIn(!config.empty() ? config : homeFolder() + "/.config");
}

std::string Settings::pathIn(const std::string& configHome) {
  return configHome + "/idcard-query/settings.ini";
}

SettingsProblem Settings::checkValues(const std::string& appCode, const std::string& baseAddress) {
  SettingsProblem problem;
  problem.key = SettingsKey::AppCode;
  if (appCode.empty()) {
    problem.fault = SettingsFault::KeyMissing;
  } else if (appCode.size() > static_cast<std::size_t>(kMaxCodeBytes)) {
    problem.fault = SettingsFault::ValueTooLong;
  } else if (!isPrintableAscii(appCode)) {
    problem.fault = SettingsFault::CodeNotPrintable;
  }
  if (!problem.isNone()) return problem;
  problem.key = SettingsKey::BaseAddress;
  if (baseAddress.empty()) {
    problem.fault = SettingsFault::KeyMissing;
  } else if (baseAddress.size() > static_cast<std::size_t>(kMaxAddressBytes)) {
    problem.fault = SettingsFault::ValueTooLong;
  } else {
    problem.fault = serviceAddressFault(withoutTrailingSlashes(baseAddress));
  }
  if (problem.isNone()) problem.key = SettingsKey::None;
  return problem;
}

Settings Settings::read(const std::string& path) {
  Settings settings;
  TrustedContent file = readTrustedFile(path, kMaxFileBytes);
  if (file.problem.isNone() && looksLikeUtf16(file.bytes)) {
    file.problem.fault = SettingsFault::Utf16;
  }
  if (!file.problem.isNone()) {
    settings.problem_ = std::move(file.problem);
    settings.problem_.file = path;
    return settings;
  }
  const ServiceValues values = parseServiceSection(file.bytes);
  SettingsProblem problem =
      checkValues(values.appCode.value_or(""), values.baseAddress.value_or(""));
  if (!problem.isNone()) {
    problem.file = path;
    settings.problem_ = std::move(problem);
    return settings;
  }
  settings.appCode_ = Text(*values.appCode);
  settings.baseAddress_ = Text(withoutTrailingSlashes(*values.baseAddress));
  settings.readableByOthers_ = file.readableByOthers;
  return settings;
}

SettingsProblem Settings::write(const std::string& path, const std::string& appCode,
                                const std::string& baseAddress) {
  SettingsProblem problem = checkValues(appCode, baseAddress);
  if (!problem.isNone()) {
    problem.file = path;
    return problem;
  }
  return savePrivately(path, serviceSectionText(appCode, withoutTrailingSlashes(baseAddress)));
}

SettingsProblem Settings::readBack(const std::string& path, const std::string& appCode,
                                   const std::string& baseAddress) {
  const Settings saved = read(path);
  if (!saved.isValid()) return saved.problem();
  if (saved.appCode() == Text(appCode) &&
      saved.baseAddress() == Text(withoutTrailingSlashes(baseAddress))) {
    return {};
  }
  SettingsProblem problem;
  problem.fault = SettingsFault::NotReadBack;
  problem.file = path;
  return problem;
}

}  // namespace idq
