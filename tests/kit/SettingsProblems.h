#pragma once

#include <string>
#include <vector>

#include "app/settings/Settings.h"

namespace idq::kit {

// A path that holds place-holder marks, as an XDG_CONFIG_HOME may.
inline const std::string kMarkedFolder = "/tmp/a%2b%1c/idcard-query";
inline const std::string kMarkedFile = kMarkedFolder + "/settings.ini";

// True for a problem whose detail is a folder.
inline bool namesFolder(const SettingsProblem& problem) {
  return problem.fault == SettingsFault::FolderOpenToOthers ||
         problem.fault == SettingsFault::FolderOwnedByOthers;
}

// One problem of every kind about the file at kMarkedFile, for checking each program's words;
// those about a folder name kMarkedFolder.
inline std::vector<SettingsProblem> everyMarkedSettingsProblem() {
  std::vector<SettingsProblem> problems;
  for (int fault = static_cast<int>(SettingsFault::Missing);
       fault <= static_cast<int>(SettingsFault::NotSaved); ++fault) {
    SettingsProblem problem;
    problem.fault = static_cast<SettingsFault>(fault);
    problem.key = SettingsKey::BaseAddress;
    problem.file = kMarkedFile;
    problem.detail = namesFolder(problem) ? kMarkedFolder : "Permission denied";
    problems.push_back(problem);
  }
  return problems;
}

}  // namespace idq::kit
