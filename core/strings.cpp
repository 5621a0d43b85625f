/*
 * Cuts and replaces text. splitviews cuts a text into views without copying. split5, split10 and
 * splitpieces turn those views into texts, and a piece that spans the whole text shares its data.
 * replace works on a copy of the working text and writes it back only when `store` asks.
 */
#include "core/strings.h"

#include <algorithm>
#include <vector>

namespace zenrun {

namespace {
// One character (the usual "," or "|") is looked for by a plain walk: the general search
// costs more to set up than these short values take to read.
qsizetype find(QStringView text, QStringView separator, qsizetype from) {
    // A longer separator falls back to QStringView::indexOf; a single character is compared code
    // unit by code unit from `from`.
    if (separator.size() != 1) return text.indexOf(separator, from);
    const char16_t c = separator.front().unicode();
    const char16_t* p = text.utf16();
    for (qsizetype i = from; i < text.size(); ++i)
        if (p[i] == c) return i;
    return -1;
}
}  // namespace

void splitviews(QStringView text, QStringView separator, QStringView* out, int n) {
    int count = 0;
    // An empty separator would never move the search forward, so the whole text becomes the one
    // piece.
    if (separator.isEmpty()) {
        if (n > 0) out[count++] = text;
        return;
    }
    qsizetype from = 0;
    for (;;) {
        // Filling all n slots stops at once and drops the rest: with n 2, "a,b,c" and "," give "a"
        // and "b", and "c" is lost.
        if (count == n) return;
        const qsizetype at = find(text, separator, from);
        if (at < 0) break;
        // Only a non-empty piece takes a slot, so "a,,b" fills "a" and then "b".
        if (at > from) out[count++] = text.sliced(from, at - from);
        from = at + separator.size();
    }
    // Count is below n here, and the tail after the last separator is written even when empty:
    // "a," gives "a" and an empty second slot.
    out[count] = text.sliced(from);
}

namespace {
// A piece as text of its own; the whole text stays shared.
QString piece(const QString& text, QStringView view) {
    // A view as long as the text is the text itself, so returning `text` shares its data instead
    // of copying it.
    return view.size() == text.size() ? text : view.toString();
}
template <std::size_t N>
std::array<QString, N> split(const QString& text, const QString& separator) {
    std::array<QStringView, N> views;
    splitviews(text, separator, views.data(), static_cast<int>(N));
    std::array<QString, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = piece(text, views[i]);
    return out;
}
}  // namespace

QStringList splitpieces(const QString& text, const QString& separator, int n) {
    std::vector<QStringView> views(static_cast<std::size_t>(std::max(n, 0)));
    splitviews(text, separator, views.data(), n);
    QStringList pieces;
    pieces.reserve(static_cast<qsizetype>(views.size()));
    for (const QStringView v : views) pieces.append(piece(text, v));
    return pieces;
}

std::array<QString, 5> strings::split5(const QString& separator) const {
    return split<5>(text_, separator);
}

std::array<QString, 10> strings::split10(const QString& separator) const {
    return split<10>(text_, separator);
}

QString strings::replace(const QString& oldPattern, const QString& newPattern, bool store,
                         ReplaceFlags flags) {
    QString result = text_;
    if (!oldPattern.isEmpty()) {
        const Qt::CaseSensitivity cs =
            flags.testFlag(IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (flags.testFlag(ReplaceAll)) {
            result.replace(oldPattern, newPattern, cs);
        } else if (const qsizetype at = result.indexOf(oldPattern, 0, cs); at >= 0) {
            result.replace(at, oldPattern.size(), newPattern);
        }
    }
    if (store) text_ = result;
    return result;
}

QString strings::replace(const QString& oldPattern, const QString& newPattern, bool store,
                         Qt::CaseSensitivity cs) {
    return replace(oldPattern, newPattern, store,
                   cs == Qt::CaseInsensitive ? ReplaceAll | IgnoreCase : ReplaceFlags(ReplaceAll));
}

}  // namespace zenrun
