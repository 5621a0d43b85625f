#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace zenrun {

// Text in a code page such as the back-end's ANSI code page (GBK), through the C library's
// converters. Both return nothing when the code page is unknown here.
//
// A character the code page cannot hold becomes "?"; a byte that starts no character of the
// code page, or a character cut off at the end, becomes U+FFFD, and reading goes on after it.
std::optional<QByteArray> toCodePage(QStringView text, const char* codePage);
std::optional<QString> fromCodePage(QByteArrayView bytes, const char* codePage);

}  // namespace zenrun
