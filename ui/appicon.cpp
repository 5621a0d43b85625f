#include "ui/appicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace zenrun {

namespace {

constexpr int kDrawnSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon drawn at the usual sizes, read when a size is asked for and not kept: the whole
// set decoded is about 360 kB, and a window or the tray asks once for the sizes it shows.
// (QPixmap's own loader would keep every file read in its cache; a QImage is not cached.)
class DrawnSizesEngine : public QIconEngine {
public:
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QSize(drawn(size), drawn(size)).scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        const int from = drawn(size);
        QImage image(QStringLiteral(":/zenrun/icons/%1x%1/zenrun.png").arg(from));
        if (image.isNull()) return {};
        if (image.size() != actualSize(size, mode, QIcon::Off))
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pm = QPixmap::fromImage(std::move(image));
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!styled.isNull()) pm = styled;
        }
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        if (pm.isNull()) return;
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                pm.deviceIndependentSize().toSize(), rect),
                            pm);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int s : kDrawnSizes) sizes.append(QSize(s, s));
        return sizes;
    }

    QIconEngine* clone() const override { return new DrawnSizesEngine; }
    QString key() const override { return QStringLiteral("zenrun-drawn-sizes"); }

private:
    // The smallest drawing at least as large as asked for, else the largest.
    static int drawn(const QSize& size) {
        const int want = qMax(size.width(), size.height());
        for (const int s : kDrawnSizes)
            if (s >= want) return s;
        return kDrawnSizes[std::size(kDrawnSizes) - 1];
    }
};

}  // namespace

QIcon appicon() {
    // One engine shared by every window and the tray.
    static const QIcon* const icon = new QIcon(new DrawnSizesEngine);  // kept past the app
    return *icon;
}

}  // namespace zenrun
