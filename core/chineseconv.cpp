#include <QByteArray>
#include <QHash>

#include "core/chartable.h"
#include "core/logcategories.h"
#include "core/textutil.h"
#include "platform/modules.h"

#ifndef ZENRUN_OPENCC_DIR
#define ZENRUN_OPENCC_DIR "/usr/share/opencc"
#endif

namespace zenrun {

namespace {

using CharMap = QHash<char32_t, char32_t>;

// One code point per side and the same number of UTF-16 units, or the entry is useless to a
// conversion that must keep the text's length.
bool singlechar(const QString& s, char32_t& out) {
    if (s.size() == 1 && !s[0].isSurrogate()) {
        out = s[0].unicode();
        return true;
    }
    if (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate()) {
        out = QChar::surrogateToUcs4(s[0], s[1]);
        return true;
    }
    return false;
}

using ReadTable = decltype(&zenrun_read_chartable);

// The table reader of zenrun-opencc.so, loaded on the first conversion; null without it.
ReadTable tablereader() {
    static const ReadTable read =
        reinterpret_cast<ReadTable>(moduleFunction(kChartableModule, kChartableEntry));
    return read;
}

// Reads one of OpenCC's character tables; the first candidate of each entry is the mapping.
// A missing or broken table (or reader) gives an empty map, so text then passes unchanged.
CharMap loadtable(const char* name) {
    CharMap map;
    const ReadTable read = tablereader();
    if (!read) return map;
    const QByteArray path = QByteArray(ZENRUN_OPENCC_DIR) + '/' + name;
    const auto add = [](void* context, const char* key, std::size_t keyBytes, const char* value,
                        std::size_t valueBytes) {
        const QString k = QString::fromUtf8(key, static_cast<qsizetype>(keyBytes));
        const QString v = QString::fromUtf8(value, static_cast<qsizetype>(valueBytes));
        char32_t from = 0;
        char32_t to = 0;
        if (k.size() == v.size() && singlechar(k, from) && singlechar(v, to) && from != to)
            static_cast<CharMap*>(context)->insert(from, to);
    };
    if (!read(path.constData(), add, &map)) {
        qCDebug(lcText) << "character table unreadable:" << path;
        map.clear();
    }
    return map;
}

// OpenCC's character table gives its own standard forms (爲, 啓, 衆); readers in Taiwan
// and Hong Kong, and the locale mapping the forms were written against, expect 為, 啟, 眾.
// So each result goes through the Taiwan variants table as well, composed into one map
// that still takes one character to one character.
CharMap withvariants(CharMap map, const CharMap& variants) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto v = variants.constFind(it.value());
        if (v != variants.constEnd()) it.value() = *v;
    }
    // A variant written in simplified text too (着 → 著) has no entry of its own above.
    for (auto v = variants.constBegin(); v != variants.constEnd(); ++v)
        if (!map.contains(v.key())) map.insert(v.key(), v.value());
    return map;
}

// Function-local statics: each table is read once, on first use, safely from any thread.
const CharMap& simplifiedtotraditional() {
    static const CharMap map =
        withvariants(loadtable("STCharacters.ocd2"), loadtable("TWVariants.ocd2"));
    return map;
}

const CharMap& traditionaltosimplified() {
    static const CharMap map = loadtable("TSCharacters.ocd2");
    return map;
}

QString mapchars(const QString& text, const CharMap& map) {
    if (map.isEmpty()) return text;
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate()) {
            const auto it = map.constFind(QChar::surrogateToUcs4(c, out[i + 1]));
            if (it != map.constEnd()) {
                // Only pairs map to pairs (see singlechar), so the length stays.
                out[i] = QChar(QChar::highSurrogate(*it));
                out[i + 1] = QChar(QChar::lowSurrogate(*it));
            }
            ++i;
        } else if (!c.isSurrogate()) {
            const auto it = map.constFind(c.unicode());
            if (it != map.constEnd()) out[i] = QChar(static_cast<char16_t>(*it));
        }
    }
    return out;
}

// "zh_CN.UTF-8@variant" → "zh_CN"; "zh-TW" is read like "zh_TW".
QString localename(QString value) {
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype cut = value.indexOf(stop);
        if (cut >= 0) value.truncate(cut);
    }
    value.replace(QLatin1Char('-'), QLatin1Char('_'));
    return value;
}

}  // namespace

QString totraditional(const QString& text) {
    return mapchars(text, simplifiedtotraditional());
}

QString tosimplified(const QString& text) {
    return mapchars(text, traditionaltosimplified());
}

int getsyslang() {
    // The language the user's messages come in, in the C library's order of precedence.
    QString value;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = qEnvironmentVariable(var);
        if (!value.isEmpty()) break;
    }
    const QString name = localename(value);
    if (name.compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0) return 1;
    if (name.compare(QLatin1String("zh_TW"), Qt::CaseInsensitive) == 0) return 2;
    if (name.compare(QLatin1String("en_US"), Qt::CaseInsensitive) == 0) return 0;
    return 3;
}

}  // namespace zenrun
