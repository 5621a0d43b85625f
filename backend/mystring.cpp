/*
 * Fetches pages over HTTP and reads and writes values under one registry key. The free gethtml
 * turns every failed request into an empty text, and strings4 wraps it and can keep the result in
 * text_. openkey picks the key that the other methods act on, so it must come first: writes throw
 * while no key is open, and reads give an empty text or false.
 */
#include "backend/mystring.h"

#include <QUrl>

#include "core/logcategories.h"
#include "platform/http.h"

namespace zenrun {

QString gethtml(Http& http, const QString& url, int readTimeoutMs) {
    const HttpReply r = http.get(url, readTimeoutMs, QString::fromLatin1(kUserAgent));
    if (r.ok) return r.body;
    // An empty text is the one failure signal callers know.
    // Without the query: it carries the account's name and codes.
    qCDebug(lcHttp) << "GET" << QUrl(url).adjusted(QUrl::RemoveQuery).toString()
                    << "failed:" << r.status << r.error;
    return {};
}

QString strings4::gethtml(const QString& url, bool store, int readTimeoutMs) {
    QString result = zenrun::gethtml(http_, url, readTimeoutMs);
    if (store) text_ = result;
    return result;
}

bool strings4::openkey(const QString& path, bool create) {
    QString p = path;
    // Only one leading backslash is dropped: "\Options" and "Options" both give basePath_ +
    // "\Options", and an empty path opens basePath_ itself.
    if (p.startsWith(QLatin1Char('\\'))) p.remove(0, 1);
    const QString full = p.isEmpty() ? basePath_ : basePath_ + QLatin1Char('\\') + p;
    // This is cleared first, so a missing key that is not created leaves nothing open, though
    // openPath_ still names it.
    open_ = false;
    openPath_ = full;
    if (registry_.keyExists(root_, full)) {
        open_ = true;
    } else if (create) {
        registry_.createKey(root_, full);
        open_ = true;
    }
    return open_;
}

const QString& strings4::openKeyPath() const {
    if (!open_) throw RegistryError("no key is open");
    return openPath_;
}

void strings4::writestring(const QString& text) {
    registry_.writeString(root_, openKeyPath(), valueName_, text);
}

void strings4::writebool(bool value) {
    registry_.writeInteger(root_, openKeyPath(), valueName_, value ? 1 : 0);
}

QString strings4::readstring(bool store) {
    QString result;
    if (open_) result = registry_.readString(root_, openPath_, valueName_).value_or(QString());
    if (store) text_ = result;
    return result;
}

bool strings4::readbool() {
    if (!open_) return false;
    return registry_.readInteger(root_, openPath_, valueName_).value_or(0) != 0;
}

}  // namespace zenrun
