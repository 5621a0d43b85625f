/*
 * Paints the quality monitor's last kSeconds on each repaint by rebuilding a QualityPlot from the
 * monitor, then mapping its seconds to x and its milliseconds to y inside a plot area. The area
 * leaves room for a legend row on top, the value labels on the left, a row of lost-echo marks
 * under it and a row of time labels at the bottom. Shaded bands go down first, then the grid, the
 * labels, each path's runs and lost marks, and the legend last.
 */
#include "session/qualitygraph.h"

#include <QPainter>
#include <QPainterPath>

#include "core/langtext.h"
#include "session/qualitymonitor.h"
#include "session/qualityplot.h"

namespace zenrun {

namespace {
const QColor kTunnel(0x1f, 0x6f, 0xd0);
const QColor kDirect(0xe0, 0x8a, 0x00);
const QColor kLost(0xd0, 0x20, 0x20);
const QColor kBand(0, 0, 0, 38);
const QColor kGrid(0, 0, 0, 40);
}  // namespace

QualityGraph::QualityGraph(const QualityMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    setObjectName(QStringLiteral("qualityGraph"));
    // The widget promises to cover every pixel itself, so Qt skips erasing the background; the
    // base fill at the start of paintEvent must stay first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QualityGraph::setLanguage(Language language) {
    language_ = language;
    update();
}

QSize QualityGraph::sizeHint() const {
    return {520, 200};
}

QSize QualityGraph::minimumSizeHint() const {
    return {360, 160};
}

void QualityGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const QualityPlot plot = QualityPlot::of(monitor_);

    const QString top = QStringLiteral("%1 ms").arg(plot.ceilingMs);
    // The left margin fits the widest value label plus 8 px; with a 200 ms ceiling it fits "200
    // ms".
    const int left = fm.horizontalAdvance(top) + 8;
    const int legend = fm.height() + 6;
    const int marks = 12;  // the row of lost-echo marks under the plot
    const QRectF area(left, legend, width() - left - 8,
                      height() - legend - marks - fm.height() - 8);
    // In a widget too small for the margins, only the background is painted.
    if (area.width() <= 0 || area.height() <= 0) return;
    // An area 480 px wide gives 0.8 px a second.
    const double perSecond = area.width() / QualityMonitor::kSeconds;
    // plot.first is negative while fewer than kSeconds are recorded, so early data sits at the
    // right edge: after 30 seconds, second 0 lands at left + 570 × perSecond.
    const auto x = [&](double second) { return area.left() + (second - plot.first) * perSecond; };
    // ceilingMs is at least 50 and never below the highest answer, so the division is safe and
    // std::min only keeps a point inside the area.
    const auto y = [&](int ms) {
        return area.bottom() - area.height() * std::min(ms, plot.ceilingMs) / plot.ceilingMs;
    };

    // Bands are filled before the lines so that the series stay visible over them.
    for (const auto& [from, to] : plot.bands)
        p.fillRect(QRectF(x(from), area.top(), (to - from) * perSecond, area.height()), kBand);

    p.setPen(QPen(kGrid, 1));
    // Five lines cut the height into quarters; only the top and bottom ones get a value label.
    for (int i = 0; i <= 4; ++i) {
        const double gy = area.top() + area.height() * i / 4;
        p.drawLine(QPointF(area.left(), gy), QPointF(area.right(), gy));
    }
    p.setPen(palette().text().color());
    p.drawText(QRectF(0, area.top() - fm.height() / 2.0, left - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, top);
    p.drawText(QRectF(0, area.bottom() - fm.height() / 2.0, left - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    // The time labels sit under the row of lost marks, not under the plot itself.
    const double below = area.bottom() + marks + 4;
    p.drawText(QRectF(area.left(), below, area.width(), fm.height()), Qt::AlignLeft,
               langtext(language_, QStringLiteral("10 minutes ago"), QStringLiteral("10 分钟前")));
    p.drawText(QRectF(area.left(), below, area.width(), fm.height()), Qt::AlignRight,
               langtext(language_, QStringLiteral("now"), QStringLiteral("现在")));

    // Lines one logical pixel wide: at a ratio of 1 the painter draws them without a stroker,
    // which would cost a square root per segment every second; at any other they scale.
    const QColor colours[2] = {kTunnel, kDirect};
    for (int path = 0; path < 2; ++path) {
        p.setPen(QPen(colours[path], 1));
        for (const QualityPlot::Run& run : plot.runs[path]) {
            // A run of one answer has no segment to stroke, so it is drawn as a point.
            if (run.rttsMs.size() == 1) {
                p.drawPoint(QPointF(x(run.from + 0.5), y(run.rttsMs.front())));
                continue;
            }
            QPainterPath line;
            for (int i = 0; i < run.rttsMs.size(); ++i) {
                // The +0.5 puts each value in the middle of its second's slot.
                const QPointF pt(x(run.from + i + 0.5), y(run.rttsMs[i]));
                if (i == 0)
                    line.moveTo(pt);
                else
                    line.lineTo(pt);
            }
            p.drawPath(line);
        }
        // Tunnel marks on the upper half of the row, direct ones on the lower.
        p.setPen(QPen(kLost, 1));
        // With marks at 12, tunnel marks start at bottom + 2 and direct ones at bottom + 8, each 5
        // px tall.
        const double my = area.bottom() + 2 + path * marks / 2.0;
        for (const qint64 sec : plot.lost[path])
            p.drawLine(QPointF(x(sec + 0.5), my), QPointF(x(sec + 0.5), my + marks / 2.0 - 1));
    }

    // Legend
    double lx = area.left();
    const QString names[2] = {
        langtext(language_, QStringLiteral("Through the tunnel"), QStringLiteral("隧道内")),
        langtext(language_, QStringLiteral("Direct"), QStringLiteral("直连"))};
    for (int path = 0; path < 2; ++path) {
        // Each text baseline is lowered by half the ascent so that the text centres on the swatch.
        const double ly = legend / 2.0;
        p.fillRect(QRectF(lx, ly - 1.5, 16, 3), colours[path]);
        p.setPen(palette().text().color());
        p.drawText(QPointF(lx + 20, ly + fm.ascent() / 2.0 - 1), names[path]);
        // The next entry starts after the 20 px swatch-and-gap, the name's width and a 16 px
        // space.
        lx += 20 + fm.horizontalAdvance(names[path]) + 16;
    }
    // The "lost" swatch is a 1 px bar like the marks under the plot, and the band swatch is 12 px
    // of the band's shade.
    p.fillRect(QRectF(lx, 3, 1, legend - 6), kLost);
    p.setPen(palette().text().color());
    const QString lost = langtext(language_, QStringLiteral("lost"), QStringLiteral("丢失"));
    p.drawText(QPointF(lx + 5, legend / 2.0 + fm.ascent() / 2.0 - 1), lost);
    lx += 5 + fm.horizontalAdvance(lost) + 16;
    p.fillRect(QRectF(lx, 3, 12, legend - 6), kBand);
    p.drawText(QPointF(lx + 16, legend / 2.0 + fm.ascent() / 2.0 - 1),
               langtext(language_, QStringLiteral("link down"), QStringLiteral("连接中断")));
}

}  // namespace zenrun
