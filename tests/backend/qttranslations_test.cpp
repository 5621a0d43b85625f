// Message boxes as the user meets them: Qt's own buttons in the interface language, and a
// box wide enough that the window manager shows its title whole.
#include "backend/qttranslations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include "platform/os/desktop/qtdialogs.h"

namespace zenrun {
namespace {

struct Seen {
    int width = 0;
    QStringList buttons;
};

// Shows the box through the dialogs service and reads it while it waits for an answer.
Seen showbox(QtDialogs& dialogs, const QString& caption, const QString& text, MsgButtons buttons) {
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        seen.width = box->width();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        seen.buttons.sort();
        box->done(0);
    });
    poll.start(10);
    dialogs.messageBox(caption, text, MsgIcon::Information, buttons);
    return seen;
}

TEST(MessageBoxes, QtsButtonsSpeakTheInterfaceLanguage) {
    QtDialogs dialogs;
    const struct {
        int langindex;
        QStringList buttons;  // sorted
    } cases[] = {
        {0, {QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}},
        {2, {QStringLiteral("&No"), QStringLiteral("&Yes")}},
        {3, {QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}},
        {1, {QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.langindex);
        ASSERT_TRUE(useqttranslations(languageFromIndex(c.langindex)))
            << "qt6-translations-l10n is missing";
        const Seen seen =
            showbox(dialogs, QStringLiteral("Zenrun 11.0"), QStringLiteral("?"), MsgButtons::YesNo);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
    // Simplified and traditional differ where Qt's words do.
    useqttranslations(Language::Simplified);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    useqttranslations(Language::Traditional);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("確定"));
    useqttranslations(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
}

TEST(MessageBoxes, ABoxWithAShortTextIsWideEnoughForItsTitle) {
    QtDialogs dialogs;
    const QString title = QStringLiteral("Zenrun 11.0");
    // Without help, a one-character text and one button make a box narrower than a title
    // bar needs for the title beside its icon and three buttons.
    QMessageBox plain;
    plain.setWindowTitle(title);
    plain.setText(QStringLiteral("好"));
    plain.setStandardButtons(QMessageBox::Ok);
    plain.show();
    const int plainWidth = plain.width();
    plain.hide();
    const int needed = QtDialogs::titleWidth(title, QApplication::font());
    EXPECT_GT(needed, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100);

    const Seen seen = showbox(dialogs, title, QStringLiteral("好"), MsgButtons::Ok);
    EXPECT_GE(seen.width, needed) << "a plain box is " << plainWidth << " px";
}

}  // namespace
}  // namespace zenrun
