#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/linerecord.h"

namespace zenrun {

// The line list as the back-end sent it, held once: per area the line names in order (what
// the line selector lists) and one record per line that has a value (what the line list
// shows, the sweep probes and a connect dials). The list, the view and the selector share
// these records and names; the raw "address,rate,l2tp,type" texts are not kept.
//
// The document rules are the INI reader's (IniDocument): areas and lines keep their order,
// names match without regard to case, a repeated area adds its lines to the first, and a
// repeated line name reads the value of its first line (it still has a record of its own).
// A line without a value has a name but no record.
class LineBook {
public:
    LineBook() = default;
    static LineBook parse(const QString& text);
    // One line value into a record: the address decoded, the fields split at ","; nothing
    // for an empty value. `l2tpstatus` is left for the caller, who knows the language.
    static std::optional<ps> makeline(const QString& name, QStringView value);

    bool isEmpty() const { return areas_.empty(); }
    QStringList sections() const;
    bool sectionExists(const QString& area) const { return find(area) != nullptr; }
    // Every line name of an area, in order, those without a value included.
    QStringList keys(const QString& area) const;
    // The records of an area, in order.
    const std::vector<LineNode>& lines(const QString& area) const;
    // The record the first line of that name reads (names match without case); none when
    // the area or the name is missing or its value is empty.
    LineNode line(const QString& area, const QString& name) const;
    void clear() {
        areas_.clear();
        index_.clear();
    }

private:
    struct Area {
        QString name;
        QStringList keys;
        std::vector<LineNode> lines;
    };
    const Area* find(const QString& area) const;

    std::vector<Area> areas_;
    QHash<QString, std::size_t> index_;  // by case-folded name
};

}  // namespace zenrun
