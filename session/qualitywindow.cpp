/*
 * A non-modal dialog that stacks the quality graph, a label of figures and three buttons. refresh
 * rereads the language and the monitor's text every time it runs. The monitor's updated signal
 * calls it only while the window is visible, and showEvent calls it again, so a hidden window does
 * no work and still opens up to date.
 */
#include "session/qualitywindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/langtext.h"
#include "platform/dialogs.h"
#include "session/qualitygraph.h"
#include "session/qualitymonitor.h"

namespace zenrun {

QualityWindow::QualityWindow(const InterfaceState& ui, const QualityMonitor& monitor,
                             Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui_(ui), monitor_(monitor), dialogs_(dialogs) {
    setObjectName(QStringLiteral("QualityWindow"));
    // Title bar, system menu, minimise and close, with no context-help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    graph = new QualityGraph(monitor, this);
    figures = new QLabel(this);
    figures->setObjectName(QStringLiteral("figures"));
    figures->setTextFormat(Qt::PlainText);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Six lines always, so that the buttons do not move as the figures come and go.
    figures->setMinimumHeight(figures->fontMetrics().lineSpacing() * 6 + 4);
    copyButton = new QPushButton(this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(graph, 1);
    layout->addWidget(figures);
    layout->addLayout(buttons);

    connect(copyButton, &QPushButton::clicked, this, &QualityWindow::copyText);
    connect(saveButton, &QPushButton::clicked, this, &QualityWindow::saveClicked);
    // Closing only hides, so the dialog and its graph survive for the next opening.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(&monitor, &QualityMonitor::updated, this, [this] {
        if (isVisible()) refresh();
    });
    // Fills the texts before the first show, so the buttons and title are never blank.
    refresh();
}

void QualityWindow::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

QString QualityWindow::text() const {
    const Language l = ui_.language;
    QStringList lines = monitor_.figureLines(l);
    // With no busy second in the ring, one sentence stands in, so the label and the clipboard are
    // never empty.
    if (lines.isEmpty())
        lines << langtext(l, QStringLiteral("No link was up in the last ten minutes."),
                          QStringLiteral("最近十分钟内没有连接。"));
    return lines.join(QLatin1Char('\n'));
}

void QualityWindow::refresh() {
    const Language l = ui_.language;
    // Texts are set on each refresh, so a language change shows within a second while the window
    // is open.
    setWindowTitle(langtext(l, QStringLiteral("Connection quality"), QStringLiteral("连接质量")));
    copyButton->setText(langtext(l, QStringLiteral("Copy as text"), QStringLiteral("复制为文本")));
    saveButton->setText(langtext(l, QStringLiteral("Save as PNG"), QStringLiteral("保存为 PNG")));
    closeButton->setText(langtext(l, QStringLiteral("Close"), QStringLiteral("关闭")));
    graph->setLanguage(l);
    figures->setText(text());
    graph->update();
}

void QualityWindow::copyText() {
    // The clipboard gets the title as a first line, above the figures.
    dialogs_.setClipboardText(windowTitle() + QLatin1Char('\n') + text());
}

bool QualityWindow::savePng(const QString& path) {
    // grab renders the dialog itself, so the file holds what the window shows, always written as
    // PNG whatever the extension.
    return grab().save(path, "PNG");
}

void QualityWindow::saveClicked() {
    // Until the client sets chooseFile, the button does nothing.
    if (!chooseFile) return;
    const QString path = chooseFile(QStringLiteral("zenrun-quality.png"));
    // An empty path means no file was chosen, so nothing is written and no message is shown.
    if (path.isEmpty()) return;
    if (!savePng(path))
        dialogs_.messageBox(
            windowTitle(),
            langtext(ui_.language, QStringLiteral("The picture could not be saved."),
                     QStringLiteral("图片无法保存。")),
            MsgIcon::Warning, MsgButtons::Ok);
}

}  // namespace zenrun
