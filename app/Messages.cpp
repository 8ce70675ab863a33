#include "app/Messages.h"

#include <QtCore/qcoreapplication.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>
#include <cstdio>

#include "app/query/MessageLanguage.h"
#include "app/query/Settings.h"

namespace idq {
namespace {

// The context of the program's messages in the catalogue.
class Messages {
  Q_DECLARE_TR_FUNCTIONS(Messages)
};

const char* const kCatalogue = ":/i18n/idcard-query_zh_CN.qm";

QString keyName(SettingsKey key) {
  return key == SettingsKey::AppCode ? QStringLiteral("appCode") : QStringLiteral("baseAddress");
}

// What is wrong with one value, as the end of a sentence that begins with the key.
QString valueFault(SettingsFault fault) {
  switch (fault) {
    case SettingsFault::KeyMissing:
      return Messages::tr("is missing or empty");
    case SettingsFault::CodeNotPrintable:
      return Messages::tr("must be printable ASCII with no spaces");
    case SettingsFault::AddressNotAscii:
      return Messages::tr("must be plain ASCII with no spaces");
    case SettingsFault::AddressScheme:
      return Messages::tr("must start with https://");
    case SettingsFault::AddressNoHost:
      return Messages::tr("has no host after the scheme");
    case SettingsFault::AddressUserName:
      return Messages::tr("must not hold a user name (\"@\")");
    case SettingsFault::AddressQuery:
      return Messages::tr("must not hold a query (\"?\")");
    case SettingsFault::AddressFragment:
      return Messages::tr("must not hold a fragment (\"#\")");
    case SettingsFault::AddressPath:
      return Messages::tr("must not hold a path: only the scheme, the host and a port");
    case SettingsFault::AddressPort:
      return Messages::tr("has a port that is not a number from 1 to 65535");
    case SettingsFault::AddressHost:
      return Messages::tr(
          "has a host that is neither a name of letters, digits, \"-\" and \".\" nor a "
          "bracketed IPv6 address");
    case SettingsFault::AddressPlainHttp:
      return Messages::tr(
          "must start with https:// (plain http:// is only allowed for 127.0.0.1, [::1] "
          "or localhost)");
    default:
      return {};
  }
}

// A label as a name in a sentence: without its mnemonic ("&c", or "(&C)" as Chinese labels
// write it) and its closing colon.
QString labelAsName(QString label) {
  static const QRegularExpression mnemonic(QStringLiteral("\\(&[^&]\\)|&(?=[^&])"));
  label.remove(mnemonic);
  while (label.endsWith(QLatin1Char(':')) || label.endsWith(QChar(0xFF1A))) label.chop(1);
  return label.trimmed();
}

}  // namespace

namespace messages {

void installTranslator() {
  if (messageLanguageFromEnvironment() != MessageLanguage::Chinese) return;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QString::fromLatin1(kCatalogue))) {
    QCoreApplication::installTranslator(translator);
  }
}

QString settingsProblem(const SettingsProblem& problem) {
  const QString file = QString::fromStdString(problem.file);
  const QString detail = QString::fromLocal8Bit(problem.detail.c_str());
  switch (problem.fault) {
    case SettingsFault::None:
      return {};
    case SettingsFault::Missing:
      return Messages::tr(
                 "settings file %1 is missing; it must hold a [service] section with the keys "
                 "appCode and baseAddress")
          .arg(file);
    case SettingsFault::Unreadable:
      return Messages::tr("settings file %1 cannot be read: %2").arg(file, detail);
    case SettingsFault::Directory:
      return Messages::tr("settings file %1 is a directory").arg(file);
    case SettingsFault::NotRegularFile:
      return Messages::tr("settings file %1 is not a regular file").arg(file);
    case SettingsFault::TooLarge:
      return Messages::tr("settings file %1 is larger than 64 KiB").arg(file);
    case SettingsFault::OpenToOthers:
      return Messages::tr(
                 "settings file %1 can be changed by other users; make it private with chmod 600")
          .arg(file);
    case SettingsFault::OwnedByOthers:
      return Messages::tr(
                 "settings file %1 belongs to another user; only a file of your own or root's is "
                 "used")
          .arg(file);
    case SettingsFault::FolderOwnedByOthers:
      return Messages::tr(
                 "settings file %1 is in a folder that belongs to another user, %2; only folders "
                 "of your own or root's are trusted")
          .arg(file, detail);
    case SettingsFault::FolderOpenToOthers:
      return Messages::tr(
                 "settings file %1 is in a folder that other users can change; make it private "
                 "with chmod 700 %2")
          .arg(file, detail);
    case SettingsFault::Utf16:
      return Messages::tr("settings file %1 is in UTF-16, not UTF-8 or ASCII; save it as UTF-8")
          .arg(file);
    case SettingsFault::NotSaved:
      return Messages::tr("settings file %1 cannot be saved: %2").arg(file, detail);
    default:
      return Messages::tr("settings file %1: key %2 in [service] %3")
          .arg(file, keyName(problem.key), valueFault(problem.fault));
  }
}

QString settingsReadableByOthers(const std::string& file) {
  return Messages::tr(
             "settings file %1 can be read by other users, and it holds the application code; "
             "make it private with chmod 600")
      .arg(QString::fromStdString(file));
}

QString settingsFieldLabel(SettingsKey key) {
  return key == SettingsKey::AppCode ? Messages::tr("Application &code:")
                                     : Messages::tr("Service &address:");
}

QString settingsEntryProblem(const SettingsProblem& problem) {
  if (problem.isNone()) return {};
  if (problem.key == SettingsKey::None) return settingsProblem(problem);
  return Messages::tr("%1 %2").arg(labelAsName(settingsFieldLabel(problem.key)),
                                   valueFault(problem.fault));
}

QString lookupModuleMissing() {
  return Messages::tr(
      "the lookup module idq-fetch.so is missing: it belongs beside the program or in "
      "../lib/idcard-query; reinstall the program");
}

QString lookupModuleUnloadable(const std::string& why) {
  return Messages::tr("the lookup module cannot be loaded: %1")
      .arg(QString::fromLocal8Bit(why.c_str()));
}

QString lookupFailed(const QString& reason) {
  return Messages::tr("lookup failed: %1").arg(reason);
}

QString coreDumpsStayOn() { return Messages::tr("core dumps cannot be switched off"); }

QString noStayOnTop() {
  return Messages::tr(
      "running as a Wayland client, where the window can neither centre itself nor stay on top "
      "of other windows");
}

QString noDisplay() {
  const char* const text = QT_TRANSLATE_NOOP(
      "Messages",
      "no display could be opened: neither an X server (DISPLAY) nor a Wayland compositor "
      "(WAYLAND_DISPLAY) could be reached");
  if (messageLanguageFromEnvironment() == MessageLanguage::Chinese) {
    QTranslator catalogue;
    if (catalogue.load(QString::fromLatin1(kCatalogue))) {
      const QString translated = catalogue.translate("Messages", text);
      if (!translated.isEmpty()) return translated;
    }
  }
  return QString::fromUtf8(text);
}

// The text layer's fatal messages, named here for the catalogue.
[[maybe_unused]] const char* const kFatalMessages[] = {
    QT_TRANSLATE_NOOP("Messages", "out of memory"),
    QT_TRANSLATE_NOOP("Messages", "text array index out of range"),
};

QString fatalError(const char* what) {
  return Messages::tr("fatal error: %1").arg(Messages::tr(what));
}

QString usage() {
  return Messages::tr(
      "usage: idcard-query [--settings]\n"
      "Looks up resident identity card numbers in a desktop window, on the lookup service named\n"
      "in the settings file $XDG_CONFIG_HOME/idcard-query/settings.ini.\n"
      "  --settings  change the application code and the service address in their dialog\n"
      "  --help      show this help and exit\n"
      "  --version   show the version and exit\n"
      "See idcard-query(1).\n");
}

QString badCommandLine() {
  return Messages::tr("unknown argument on the command line; see idcard-query --help");
}

}  // namespace messages

void printLine(const QString& message) {
  std::fprintf(stderr, "idcard-query: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace idq
