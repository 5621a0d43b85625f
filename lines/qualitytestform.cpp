/*
 * Builds the quality test's window in code: a read-only four-column table, a progress label, a
 * wrapped reason label and a row of start, use and close buttons. QualityTest fills in and
 * translates the public widgets. The form itself only wires the close button, which hides the
 * window instead of destroying it.
 */
#include "lines/qualitytestform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zenrun {

QualityTestForm::QualityTestForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QualityTestForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("table"));
    // Cells can be neither edited nor selected; QualityTest replaces every item whenever it
    // redraws the rows.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Room for the five lines and the one the user picked, without a scroll bar.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                            6 * table->verticalHeader()->defaultSectionSize() + 4);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    reasonLabel = new QLabel(this);
    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel->setWordWrap(true);
    // Plain text keeps line names in the reason from being read as markup. Three lines of height
    // are reserved even while the label is empty.
    reasonLabel->setTextFormat(Qt::PlainText);
    reasonLabel->setMinimumHeight(reasonLabel->fontMetrics().lineSpacing() * 3);
    reasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    startButton = new QPushButton(this);
    startButton->setObjectName(QStringLiteral("startButton"));
    useButton = new QPushButton(this);
    useButton->setObjectName(QStringLiteral("useButton"));
    // The button stays off until a finished run has recommended a line.
    useButton->setEnabled(false);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addWidget(useButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addWidget(statusLabel);
    layout->addWidget(reasonLabel);
    layout->addLayout(buttons);
    resize(460, 360);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
}

}  // namespace zenrun
