#pragma once

#include <QWidget>

#include "core/state/interface.h"

namespace zenrun {

class QualityMonitor;

// The monitor's last ten minutes drawn with QPainter: the two series, a gap where answers are
// missing, a red mark under the plot for each lost echo, a grey band where the link was down.
// Drawn in logical pixels, so it is sharp at any device pixel ratio.
class QualityGraph : public QWidget {
    Q_OBJECT
public:
    QualityGraph(const QualityMonitor& monitor, QWidget* parent = nullptr);

    void setLanguage(Language language);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QualityMonitor& monitor_;
    Language language_ = Language::Simplified;
};

}  // namespace zenrun
