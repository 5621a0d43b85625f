#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

#include "core/linerecord.h"
#include "core/sharedtexts.h"

namespace zenrun {

// The rows of the line list: one shared line record per row, in view order. Flat and
// four columns wide; two more (loss and jitter) once a quality test has measured lines. Lives on
// the UI thread; the records are read and written there only.
class LineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    void setHeaders(const QStringList& headers);
    // Replaces every row; records no longer listed are released unless someone holds them.
    void setLines(std::vector<LineNode> lines);
    void clear() { setLines({}); }

    const std::vector<LineNode>& lines() const { return lines_; }
    LineNode node(int row) const;
    int rowOf(const ps* line) const;

    // Reorders the rows with the line comparison (a merge sort: well defined for a
    // comparison that never reports equality, n log n).
    void sortBy(int column, Qt::SortOrder direction);

    // UI thread: stores a probe result in its record at once; its row is repainted with the
    // other results of the next kRepaintMs, by one dataChanged over their rows (no re-sort).
    // `stale`: measured before the computer slept or its network changed (see markStale).
    void setDelay(const LineNode& line, const QString& delay, bool lost = false,
                  bool stale = false);
    // The computer slept or its network changed: every delay measured so far may no longer
    // hold. Such rows are shown greyed (Qt::ForegroundRole tells it) until their next result.
    void markStale();
    // Repaints the rows of the results stored since the last repaint, now.
    void flushChanges();
    static constexpr int kRepaintMs = 50;
    // A quality test's loss and jitter of a line, shown in two columns after the others; the
    // columns appear with the first line measured. The lines never measured leave them empty.
    void setQuality(const LineNode& line, int lossPercent, std::optional<double> jitterMs);
    void setQualityHeaders(const QString& loss, const QString& jitter);
    static constexpr int kColLoss = 4;
    static constexpr int kColJitter = 5;
    // Any thread: hands the same result to the model's thread as a queued call. The record
    // is kept alive by the call even when the list is rebuilt meanwhile.
    void postDelay(LineNode line, QString delay, bool lost = false);

private:
    void reindex();

    QTimer flush_;
    int changedFrom_ = -1, changedTo_ = -1;  // rows of results not yet repainted
    std::vector<LineNode> lines_;
    QHash<const ps*, int> rows_;
    QStringList headers_;
    struct Quality {
        LineNode line;  // held: the key stays valid across refills of the list
        int lossPercent;
        std::optional<double> jitterMs;
    };
    QHash<const ps*, Quality> quality_;
    QStringList qualityHeaders_;
    // The delay texts shown so far, one copy each: a sweep of thousands of lines yields a few
    // hundred different values, which the records share.
    SharedTexts delays_;
};

}  // namespace zenrun
