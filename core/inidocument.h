#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zenrun {

// An INI document held in memory: "[name]" opens a section, "key=value" adds a key.
// Sections and keys keep their order of appearance; names match without regard to case.
// A repeated key keeps its place in keys() (a list walks every line), but its value is the
// first one's; the keys of a repeated section are added to the first. Lines starting with ';' are
// comments (a line name may start with '#'); blanks around names and values are trimmed. Lines
// outside any section are ignored.
class IniDocument {
public:
    struct Entry {
        QString key, value;
    };

    IniDocument() = default;
    static IniDocument parse(const QString& text);
    // Walks a text by these rules without keeping it: `onSection(name)` for each section
    // header, `onKey(key, value)` for each key line inside a section; both get views into
    // `text`, trimmed. Repeated names are the caller's to merge.
    template <typename OnSection, typename OnKey>
    static void scan(QStringView text, OnSection&& onSection, OnKey&& onKey);

    bool isEmpty() const { return sections_.empty(); }
    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    QStringList keys(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // "key=value" lines of a section, in order.
    QStringList sectionValues(const QString& section) const;
    // The lines of a section as read, in order (none for a missing section); a repeated
    // key keeps its own value here.
    const std::vector<Entry>& entries(const QString& section) const;
    void clear() {
        sections_.clear();
        index_.clear();
    }

private:
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section* find(const QString& section) const;
    std::vector<Section> sections_;
    // Position of each section by its case-folded name: a reply of many thousand sections
    // must not cost a comparison with every earlier one per line.
    QHash<QString, std::size_t> index_;
};

template <typename OnSection, typename OnKey>
void IniDocument::scan(QStringView text, OnSection&& onSection, OnKey&& onKey) {
    bool inSection = false;
    qsizetype from = 0;
    while (from <= text.size()) {
        // A line ends at "\r\n", "\n" or "\r".
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QStringView line = text.sliced(from, end - from).trimmed();
        from =
            end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (line.isEmpty() || line.front() == u';') continue;
        if (line.front() == u'[' && line.back() == u']') {
            inSection = true;
            onSection(line.sliced(1, line.size() - 2).trimmed());
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = (eq < 0 ? line : line.first(eq)).trimmed();
        if (key.isEmpty()) continue;
        onKey(key, eq < 0 ? QStringView() : line.sliced(eq + 1).trimmed());
    }
}

}  // namespace zenrun
