#pragma once

#include <string>

namespace idq {

// What can be wrong with the settings. The settings report it as a value; SettingsWords words
// it in the user's language.
enum class SettingsFault {
  None,
  // The file as a whole; `detail` holds the system's reason where there is one.
  Missing,
  Unreadable,
  Directory,
  NotRegularFile,
  TooLarge,
  OpenToOthers,
  OwnedByOthers,
  // `detail` holds the folder: the file's own or one above it.
  FolderOpenToOthers,
  FolderOwnedByOthers,
  Utf16,
  // One key's value; `key` says which.
  KeyMissing,
  ValueTooLong,
  CodeNotPrintable,
  AddressNotAscii,
  AddressNoScheme,
  AddressScheme,
  AddressNoHost,
  AddressUserName,
  AddressQuery,
  AddressFragment,
  AddressPath,
  AddressPort,
  AddressHost,
  AddressPlainHttp,
  // Saving: a file that does not read back as it was saved, or, with the system's reason in
  // `detail`, none saved. NotSaved stays last: tests walk every fault up to it.
  NotReadBack,
  NotSaved,
};

enum class SettingsKey { None, AppCode, BaseAddress };

struct SettingsProblem {
  SettingsFault fault = SettingsFault::None;
  SettingsKey key = SettingsKey::None;
  std::string file;
  std::string detail;

  [[nodiscard]] bool isNone() const { return fault == SettingsFault::None; }
};

}  // namespace idq
