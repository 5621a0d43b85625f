/*
 * Defines the nine categories the header declares. QtWarningMsg enables warnings and worse from
 * the start; debug and info output waits for a logging rule.
 */
#include "core/logcategories.h"

namespace zenrun {
Q_LOGGING_CATEGORY(lcHttp, "zenrun.http", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDial, "zenrun.dial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDns, "zenrun.dns", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "zenrun.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLines, "zenrun.lines", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "zenrun.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBackend, "zenrun.backend", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "zenrun.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcText, "zenrun.text", QtWarningMsg)
}  // namespace zenrun
