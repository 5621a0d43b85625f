#pragma once

#include <QString>
#include <QStringView>
#include <unordered_set>

namespace zenrun {

// A pool of texts that repeat from line to line (online rates, type codes, delays: a few
// dozen or hundred values for thousands of lines): each record holds one shared text rather
// than a copy of its own.
class SharedTexts {
public:
    QString get(QStringView text) {
        if (text.isEmpty()) return {};
        const auto at = pool_.find(text);
        return at != pool_.end() ? *at : *pool_.insert(text.toString()).first;
    }

private:
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(QStringView v) const { return qHash(v); }
    };
    struct ViewEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    std::unordered_set<QString, ViewHash, ViewEqual> pool_;
};

}  // namespace zenrun
