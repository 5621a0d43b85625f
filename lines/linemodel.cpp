/*
 * Holds the rows of the line list as shared records and serves them to the table view, with an
 * address-to-row index kept in step after every reset or reorder. Probe results are written into
 * the records at once and repainted in batches: setDelay widens a pending row range and starts a
 * single-shot timer, whose timeout (or a direct flushChanges) emits one dataChanged. Sorting
 * builds a permutation with a merge sort, then moves the records, rebuilds the index and remaps
 * persistent indexes between the layout signals. Quality results add two columns on first use and
 * are keyed by record address.
 */
#include "lines/linemodel.h"

#include <QMetaObject>
#include <algorithm>
#include <numeric>

#include "lines/lineorder.h"

namespace zenrun {

namespace {
// Top-down merge sort of a permutation; takes from the left run while cmp(left, right) < 0.
template <typename Cmp>
void mergesort(std::vector<int>& v, std::vector<int>& buf, std::size_t lo, std::size_t hi,
               const Cmp& cmp) {
    // Runs of zero or one element are already in order; ranges are half-open, [lo, hi), and buf is
    // as long as v so every level shares it.
    if (hi - lo < 2) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    mergesort(v, buf, lo, mid, cmp);
    mergesort(v, buf, mid, hi, cmp);
    std::size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) buf[k++] = cmp(v[i], v[j]) < 0 ? v[i++] : v[j++];
    while (i < mid) buf[k++] = v[i++];
    while (j < hi) buf[k++] = v[j++];
    // The merged range goes back into v so the enclosing merge reads two sorted halves.
    std::copy(buf.begin() + static_cast<std::ptrdiff_t>(lo),
              buf.begin() + static_cast<std::ptrdiff_t>(hi),
              v.begin() + static_cast<std::ptrdiff_t>(lo));
}
}  // namespace

LineModel::LineModel(QObject* parent) : QAbstractTableModel(parent) {
    flush_.setSingleShot(true);
    flush_.setInterval(kRepaintMs);
    connect(&flush_, &QTimer::timeout, this, &LineModel::flushChanges);
}

int LineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int LineModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Four columns until the first setQuality, then six (kColJitter + 1).
    return quality_.isEmpty() ? kLineColumns : kColJitter + 1;
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const LineNode n = node(index.row());
    if (!n) return {};
    if (role == Qt::DisplayRole && index.column() >= kLineColumns) {
        const auto q = quality_.constFind(n.get());
        if (q == quality_.cend()) return QString();
        // For example lossPercent 12 shows "12%", and a jitter of 3.456 shows "3.5".
        if (index.column() == kColLoss) return QStringLiteral("%1%").arg(q->lossPercent);
        return q->jitterMs ? QString::number(*q->jitterMs, 'f', 1) : QString();
    }
    if (role == Qt::DisplayRole) return celltext(*n, index.column());
    // Only stale records get a text colour; every other role falls through to an empty value.
    if (role == Qt::ForegroundRole && n->stale) return kStaleText;
    return {};
}

QVariant LineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section >= kLineColumns) return qualityHeaders_.value(section - kLineColumns);
    return section >= 0 && section < headers_.size() ? QVariant(headers_[section]) : QVariant();
}

bool LineModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                              int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= kLineColumns)
        return false;
    while (headers_.size() < kLineColumns) headers_.append(QString());
    headers_[section] = value.toString();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void LineModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kLineColumns - 1);
}

void LineModel::setLines(std::vector<LineNode> lines) {
    flush_.stop();  // the reset repaints every row
    // Pending rows are dropped: their numbers mean nothing in the new list.
    changedFrom_ = changedTo_ = -1;
    beginResetModel();
    lines_ = std::move(lines);
    // Rebuilt before endResetModel so rowOf already matches the new rows when the view asks.
    reindex();
    endResetModel();
}

LineNode LineModel::node(int row) const {
    // A null node for rows outside the list, such as the -1 of an invalid current index.
    if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return {};
    return lines_[static_cast<std::size_t>(row)];
}

int LineModel::rowOf(const ps* line) const {
    // -1 for a record not in the current list, such as one from a list since replaced.
    return rows_.value(line, -1);
}

void LineModel::reindex() {
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(lines_.size()));
    for (std::size_t i = 0; i < lines_.size(); ++i)
        rows_.insert(lines_[i].get(), static_cast<int>(i));
}

void LineModel::sortBy(int column, Qt::SortOrder direction) {
    // Fewer than two rows, or a quality column: nothing is sorted.
    if (lines_.size() < 2 || column < 0 || column >= kLineColumns) return;
    const std::size_t n = lines_.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> buf(n);
    if (column == kColDelay) {
        std::vector<qint64> keys(n);
        // Each key is computed once, n conversions rather than two per comparison.
        for (std::size_t i = 0; i < n; ++i) keys[i] = delaysortkey(lines_[i]->delay);
        mergesort(order, buf, 0, n, [&](int a, int b) {
            return comparekeys(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)],
                               direction);
        });
    } else {
        mergesort(order, buf, 0, n, [&](int a, int b) {
            return comparetexts(celltext(*lines_[static_cast<std::size_t>(a)], column),
                                celltext(*lines_[static_cast<std::size_t>(b)], column), direction);
        });
    }

    // The order stands (a sweep's re-sort mostly finds it so): no new layout, which would
    // make the view measure and repaint every row.
    bool moved = false;
    for (std::size_t i = 0; i < n && !moved; ++i) moved = order[i] != static_cast<int>(i);
    if (!moved) return;
    flushChanges();  // told before the rows move, while its row numbers still hold
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    std::vector<LineNode> sorted(n);
    // newRow maps an old row to its new one: order {2,0,1} gives newRow {1,2,0}.
    std::vector<int> newRow(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = std::move(lines_[static_cast<std::size_t>(order[i])]);
        newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    }
    lines_ = std::move(sorted);
    reindex();

    // The current row and selection are moved to their records' new rows, so the focus follows its
    // line.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(index(newRow[static_cast<std::size_t>(idx.row())], idx.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void LineModel::setDelay(const LineNode& line, const QString& delay, bool lost, bool stale) {
    if (!line) return;
    line->delay = delays_.get(delay);
    line->stale = stale;
    // Each lost probe adds one to the record's count.
    if (lost) ++line->losttimes;
    const int row = rowOf(line.get());
    // A record no longer listed keeps its result without any repaint.
    if (row < 0) return;
    // The record holds the result at once; the rows are repainted together, one signal for
    // all the results of a short while, not one repaint per result.
    changedFrom_ = changedFrom_ < 0 ? row : std::min(changedFrom_, row);
    // Results for rows 7 and then 3 within kRepaintMs give the range 3 to 7, one signal that also
    // covers the rows between.
    changedTo_ = std::max(changedTo_, row);
    if (!flush_.isActive()) flush_.start();
}

void LineModel::markStale() {
    bool any = false;
    for (const LineNode& line : lines_) {
        // NA lines hold no measurement to go stale; lines already stale are skipped, so `any`
        // tells whether something changed.
        if (line->delay == QLatin1String("NA") || line->stale) continue;
        line->stale = true;
        any = true;
    }
    // With no rows `any` stays false, so no index is built from row -1.
    if (any) emit dataChanged(index(0, 0), index(rowCount() - 1, kLineColumns - 1));
}

void LineModel::flushChanges() {
    flush_.stop();
    // Nothing pending, for example after setLines reset the range.
    if (changedFrom_ < 0) return;
    const int from = changedFrom_, to = changedTo_;
    changedFrom_ = changedTo_ = -1;
    emit dataChanged(index(from, 0), index(to, kLineColumns - 1));
}

void LineModel::setQuality(const LineNode& line, int lossPercent, std::optional<double> jitterMs) {
    if (!line) return;
    const bool first = quality_.isEmpty();
    // Begun before the first entry is stored, since columnCount reads quality_: four columns while
    // inserting, six once it ends.
    if (first) beginInsertColumns({}, kLineColumns, kColJitter);
    quality_.insert(line.get(), {line, lossPercent, jitterMs});
    if (first) {
        endInsertColumns();
        // The first measured line is drawn with the new columns; no dataChanged is needed.
        return;
    }
    if (const int row = rowOf(line.get()); row >= 0)
        emit dataChanged(index(row, kColLoss), index(row, kColJitter));
}

void LineModel::setQualityHeaders(const QString& loss, const QString& jitter) {
    qualityHeaders_ = {loss, jitter};
    // Header text is announced only while the quality columns exist.
    if (!quality_.isEmpty()) emit headerDataChanged(Qt::Horizontal, kColLoss, kColJitter);
}

void LineModel::postDelay(LineNode line, QString delay, bool lost) {
    // Queued to the model's thread; the captured record outlives any refill of the list until the
    // call runs.
    QMetaObject::invokeMethod(
        this,
        [this, line = std::move(line), delay = std::move(delay), lost] {
            setDelay(line, delay, lost);
        },
        Qt::QueuedConnection);
}

}  // namespace zenrun
