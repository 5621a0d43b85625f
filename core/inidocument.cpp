/*
 * Builds an IniDocument from text through scan and answers lookups from it. index_ maps each
 * case-folded section name to its position in sections_, so a section keeps its first spelling and
 * place, and a repeated header only points current back at it. Key lookups walk a section's
 * entries in order and stop at the first case-insensitive match, which is why a repeated key
 * answers with its first value.
 */
#include "core/inidocument.h"

namespace zenrun {

IniDocument IniDocument::parse(const QString& text) {
    IniDocument doc;
    Section* current = nullptr;
    scan(
        text,
        [&](QStringView name) {
            const QString folded = name.toString().toCaseFolded();
            auto at = doc.index_.constFind(folded);
            if (at == doc.index_.constEnd()) {
                // Positions are taken before push_back, so the first new section gets 0.
                at = doc.index_.insert(folded, doc.sections_.size());
                doc.sections_.push_back({name.toString(), {}});
            }
            // The pointer is taken again on every header, because push_back may reallocate
            // sections_ and leave an older pointer dangling.
            current = &doc.sections_[at.value()];
        },
        [&](QStringView key, QStringView value) {
            // current is set by then, because scan calls onKey only after a section header.
            current->entries.push_back({key.toString(), value.toString()});
        });
    return doc;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    // The asked name is folded the same way parse folded it, so "Main" finds "[MAIN]".
    const auto at = index_.constFind(section.toCaseFolded());
    return at == index_.constEnd() ? nullptr : &sections_[at.value()];
}

QStringList IniDocument::sections() const {
    QStringList out;
    for (const Section& s : sections_) out.append(s.name);
    return out;
}

bool IniDocument::sectionExists(const QString& section) const {
    return find(section) != nullptr;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries) out.append(e.key);
    return out;
}

bool IniDocument::valueExists(const QString& section, const QString& key) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString IniDocument::value(const QString& section, const QString& key,
                           const QString& fallback) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return fallback;
}

const std::vector<IniDocument::Entry>& IniDocument::entries(const QString& section) const {
    // A static empty vector lets a missing section return a reference that outlives the call.
    static const std::vector<Entry> none;
    const Section* s = find(section);
    return s ? s->entries : none;
}

QStringList IniDocument::sectionValues(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries) out.append(e.key + QLatin1Char('=') + e.value);
    return out;
}

}  // namespace zenrun
