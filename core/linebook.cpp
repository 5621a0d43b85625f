#include "core/linebook.h"

#include <algorithm>
#include <array>

#include "core/inidocument.h"
#include "core/sharedtexts.h"
#include "core/strings.h"
#include "core/textutil.h"

namespace zenrun {

namespace {

// Alike for names that compare equal without case: QString::compare folds character by
// character, and so does this (a character beyond 16 bits, folded as a pair, is left out).
std::size_t caselesshash(QStringView name) {
    std::uint64_t h = 1469598103934665603ull;
    for (const QChar c : name) {
        if (c.isSurrogate()) continue;
        const char16_t u = c.unicode();
        const char32_t f = u < 0x80 ? (u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u)
                                    : QChar::toCaseFolded(char32_t{u});
        h = (h ^ f) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

std::optional<ps> readline(const QString& name, QStringView value, SharedTexts& texts) {
    if (value.isEmpty()) return std::nullopt;
    // The fields as views (split5's rule): only what is kept becomes text.
    std::array<QStringView, 5> f;
    splitviews(value, u",", f.data(), 5);
    ps line;
    line.name = name;
    line.ip = decodelineaddr(f[0]);
    line.delay = QStringLiteral("NA");
    line.onlinerate = texts.get(f[1]);
    // Only the number 1 means L2TP; anything else, a text included, means no L2TP.
    bool ok = false;
    const int flag = f[2].toInt(&ok, 10);
    line.l2tp = ok && flag == 1;
    line.marknum = texts.get(f[3]);
    return line;
}

// Names of one area seen so far, without case: the first line of each name. Held flat (one
// array of entries, one open-addressed index): a node per name would leave thousands of small
// holes between the records once the reading is done.
class FirstNames {
public:
    // The record the first line of `name` made (null for an empty value), or nothing when
    // this is the first line of that name.
    const LineNode* find(QStringView name) const {
        if (slots_.empty()) return nullptr;
        const std::size_t hash = caselesshash(name);
        for (std::size_t at = hash & mask(); slots_[at] >= 0; at = (at + 1) & mask()) {
            const First& f = firsts_[static_cast<std::size_t>(slots_[at])];
            if (f.hash == hash && QStringView(f.name).compare(name, Qt::CaseInsensitive) == 0)
                return &f.node;
        }
        return nullptr;
    }
    void add(const QString& name, LineNode node) {
        if ((firsts_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t hash = caselesshash(name);
        firsts_.push_back({hash, name, std::move(node)});
        place(firsts_.size() - 1);
    }

private:
    struct First {
        std::size_t hash;
        QString name;
        LineNode node;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    void place(std::size_t which) {
        std::size_t at = firsts_[which].hash & mask();
        while (slots_[at] >= 0) at = (at + 1) & mask();
        slots_[at] = static_cast<qint32>(which);
    }
    void grow() {
        slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), -1);
        for (std::size_t i = 0; i < firsts_.size(); ++i) place(i);
    }

    std::vector<First> firsts_;
    std::vector<qint32> slots_;  // indexes into firsts_, -1 free; a power of two long
};

}  // namespace

std::optional<ps> LineBook::makeline(const QString& name, QStringView value) {
    SharedTexts texts;
    return readline(name, value, texts);
}

LineBook LineBook::parse(const QString& text) {
    LineBook book;
    SharedTexts texts;
    Area* current = nullptr;
    // Per area, while it is read: the first line of each name.
    std::vector<FirstNames> firsts;
    FirstNames* seen = nullptr;
    IniDocument::scan(
        text,
        [&](QStringView name) {
            const QString folded = name.toString().toCaseFolded();
            auto at = book.index_.constFind(folded);
            if (at == book.index_.constEnd()) {
                at = book.index_.insert(folded, book.areas_.size());
                book.areas_.push_back({name.toString(), {}, {}});
                firsts.emplace_back();
            }
            current = &book.areas_[at.value()];
            seen = &firsts[at.value()];
        },
        [&](QStringView key, QStringView value) {
            QString name = key.toString();
            current->keys.append(name);
            if (const LineNode* first = seen->find(name)) {
                // A repeated name: a record of its own with the first line's fields.
                if (*first) {
                    auto copy = std::make_shared<ps>(**first);
                    copy->name = std::move(name);
                    current->lines.push_back(std::move(copy));
                }
                return;
            }
            LineNode node;
            if (std::optional<ps> line = readline(name, value, texts))
                node = std::make_shared<ps>(std::move(*line));
            seen->add(name, node);
            if (node) current->lines.push_back(std::move(node));
        });
    // Held for as long as the list is: none of the room left by growing.
    for (Area& a : book.areas_) {
        a.lines.shrink_to_fit();
        a.keys.squeeze();
    }
    return book;
}

const LineBook::Area* LineBook::find(const QString& area) const {
    const auto at = index_.constFind(area.toCaseFolded());
    return at == index_.constEnd() ? nullptr : &areas_[at.value()];
}

QStringList LineBook::sections() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(areas_.size()));
    for (const Area& a : areas_) out.append(a.name);
    return out;
}

QStringList LineBook::keys(const QString& area) const {
    const Area* a = find(area);
    return a ? a->keys : QStringList();
}

const std::vector<LineNode>& LineBook::lines(const QString& area) const {
    static const std::vector<LineNode> none;
    const Area* a = find(area);
    return a ? a->lines : none;
}

LineNode LineBook::line(const QString& area, const QString& name) const {
    const Area* a = find(area);
    if (!a) return {};
    for (const LineNode& n : a->lines)
        if (n->name.compare(name, Qt::CaseInsensitive) == 0) return n;
    return {};
}

}  // namespace zenrun
