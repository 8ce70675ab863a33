#include "app/desktop/Messages.h"

#include <cstdio>

#include "app/query/MessageLanguage.h"
#include "app/settings/SettingsWords.h"

namespace idq {
namespace {

MessageCatalogue catalogue() { return MessageCatalogue(messageLanguageFromEnvironment()); }

SettingsWords settingsWords() { return SettingsWords(messageLanguageFromEnvironment()); }

QString said(MessageId id, std::initializer_list<std::string_view> values = {}) {
  return QString::fromStdString(catalogue().text(id, values));
}

}  // namespace

namespace messages {

QString text(MessageId id) { return said(id); }

QString settingsProblem(const SettingsProblem& problem) {
  return QString::fromStdString(settingsWords().problemText(problem));
}

QString settingsReadableByOthers(const std::string& file) {
  return said(MessageId::SettingsReadableByOthers, {file});
}

QString settingsFieldLabel(SettingsKey key) {
  return QString::fromStdString(settingsWords().fieldLabel(key));
}

QString settingsEntryProblem(const SettingsProblem& problem) {
  return QString::fromStdString(settingsWords().entryText(problem));
}

QString settingsWhere(const std::string& file) { return said(MessageId::DialogWhere, {file}); }

QString lookupModuleMissing() { return said(MessageId::LookupModuleMissing); }

QString lookupModuleUnloadable(const std::string& why) {
  return said(MessageId::LookupModuleUnloadable, {why});
}

QString lookupFailed(FetchFailure kind, int status, long long limit) {
  return QString::fromStdString(catalogue().lookupFailed(kind, status, limit));
}

QString coreDumpsStayOn() { return said(MessageId::CoreDumpsStayOn); }

QString noStayOnTop() { return said(MessageId::NoStayOnTop); }

QString noDisplay() { return said(MessageId::NoDisplay); }

QString fatalError(const char* what) {
  return QString::fromStdString(catalogue().fatalError(what));
}

QString usage() { return said(MessageId::QueryUsage); }

QString badCommandLine() { return said(MessageId::BadCommandLine); }

}  // namespace messages

void printLine(const QString& message) {
  std::fprintf(stderr, "idcard-query: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace idq
