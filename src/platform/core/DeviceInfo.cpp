#include "platform/core/DeviceInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>

namespace clawplay {

QString DeviceInfo::model() { return QSysInfo::currentCpuArchitecture(); }
QString DeviceInfo::osVersion() { return QSysInfo::productVersion(); }
QString DeviceInfo::language() { return QLocale::system().uiLanguages().value(0); }
QString DeviceInfo::macAddress() { return {}; }
QString DeviceInfo::ipv4Address() { return QStringLiteral("error"); }
QString DeviceInfo::identifierForVendor() { return {}; }
QString DeviceInfo::appVersion() { return QCoreApplication::applicationVersion(); }
QString DeviceInfo::appBuild() { return QStringLiteral("1"); }

} // namespace clawplay
