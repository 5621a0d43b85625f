#pragma once

#include <QLoggingCategory>

// The client's log categories, one per area. All are quiet by default: they carry failures the
// user is never told of, for a bug report (QT_LOGGING_RULES="zenrun.*=true" turns them on).
namespace zenrun {
Q_DECLARE_LOGGING_CATEGORY(lcHttp)      // zenrun.http: requests that got no usable answer
Q_DECLARE_LOGGING_CATEGORY(lcDial)      // zenrun.dial: dial-up parameters, redials
Q_DECLARE_LOGGING_CATEGORY(lcDns)       // zenrun.dns: DNS server changes that did not happen
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // zenrun.settings: options that could not be stored
Q_DECLARE_LOGGING_CATEGORY(lcLines)     // zenrun.lines: the saved line that could not be restored
Q_DECLARE_LOGGING_CATEGORY(lcSession)   // zenrun.session: line changes, browser clean-up
Q_DECLARE_LOGGING_CATEGORY(lcBackend)   // zenrun.backend: login, account dialogs, stored login
Q_DECLARE_LOGGING_CATEGORY(lcApp)       // zenrun.app: steps of the main window that failed
Q_DECLARE_LOGGING_CATEGORY(lcText)      // zenrun.text: character tables that could not be read
}  // namespace zenrun
