#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "cli/outcome.h"
#include "core/state/interface.h"

namespace zenrun::cli {

// Version of the JSON this program prints; it grows only by new fields, and any other
// change raises it.
inline constexpr int kJsonSchema = 1;

// The language of the user's locale: traditional Chinese for zh_TW, zh_HK, zh_MO and the
// Hant script, simplified Chinese for any other Chinese, English otherwise.
Language userLanguage();

// Words of this program in the user's language.
class Printout {
public:
    Printout(Language language, bool json) : language_(language), json_(json) {}

    bool json() const { return json_; }
    Language language() const { return language_; }
    QString word(const QString& english, const QString& chinese) const;

    // The client's properties: a few labelled lines, or the JSON status object.
    void status(const QVariantMap& properties) const;
    void areas(const QStringList& areas) const;
    // The lines of an area, as ListLines gives them (sorted by delay after a test).
    void lines(const QString& area, const QList<QVariantMap>& lines) const;
    // A verb's own sentence ("Connecting to ..."), or its JSON with the status.
    void done(const QString& sentence, const QVariantMap& properties) const;
    // The reason on stderr; in JSON also the error object on stdout.
    void failure(const Outcome& outcome) const;

private:
    QString qualityLine(const QVariantMap& quality, const QString& path, const QString& name) const;
    QString stateWord(const QString& state) const;
    static QString plain(QString text);
    void print(const QString& text) const;
    void printJson(QJsonObject object) const;

    Language language_;
    bool json_;
};

// The JSON of the client's properties.
QJsonObject statusJson(const QVariantMap& properties);

}  // namespace zenrun::cli
