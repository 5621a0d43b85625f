/*
 * Prepares the system for L2TP dials through the registry abstraction. createparameterkey creates
 * the dial-up parameter key, and parametersavailable checks for it, warning and falling back to
 * PPTP when it is missing. prepareparameter ensures that ProhibitIpSec is 1 and shows the prompt
 * and runs the service repair only when it had to change it. onForceL2tp runs the repair after a
 * yes from the user, and the two protocol handlers only set the label.
 */
#include "vpn/l2tp.h"

#include <QLabel>

#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/interface.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "ui/mainwindow.h"
#include "vpn/layouts.h"
#include "vpn/repair.h"

namespace zenrun {

namespace {
// Two CRLF pairs put a blank line between the numbered paragraphs of a message box.
const QString kParagraph = QStringLiteral("\r\n\r\n");
QString caption() {
    return QString::fromUtf8(kAppTitle);
}
}  // namespace

L2tpPreparation::L2tpPreparation(const InterfaceState& ui, Registry& registry, Dialogs& dialogs,
                                 MainWindow& form, ServiceRepair& repair)
    : ui_(ui), registry_(registry), dialogs_(dialogs), form_(form), repair_(repair) {}

void L2tpPreparation::createparameterkey(const Services& services) {
    // Without the dial-up host installed, no key is created.
    if (!services.dialUpHost().installed) return;
    try {
        registry_.createKey(Hive::LocalMachine, QString::fromLatin1(kRasParametersKey));
    } catch (const RegistryError& e) {
        // Without write access the key stays missing: L2TP connects then go as PPTP.
        qCDebug(lcDial) << "dial-up parameter key not created:" << e.what();
    }
}

bool L2tpPreparation::parametersavailable() {
    if (registry_.keyExists(Hive::LocalMachine, QString::fromLatin1(kRasParametersKey)))
        return true;
    dialogs_.messageBox(
        caption(),
        langtext(ui_.language,
                 QStringLiteral("System error, does not support L2TP, will be linked with PPTP"),
                 QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接")),
        MsgIcon::Warning, MsgButtons::Ok);
    return false;
}

void L2tpPreparation::prepareparameter() {
    const QString key = QString::fromLatin1(kRasParametersKey);
    const QString name = QString::fromLatin1(kProhibitIpSec);
    // The value stays empty when the read throws, so a failed read is treated like a missing
    // value.
    std::optional<qint32> value;
    try {
        value = registry_.readInteger(Hive::LocalMachine, key, name);
    } catch (const RegistryError&) {
        // A value of another type is not 1: it is written over like a missing one.
    }
    // When the value is already 1, nothing is shown and nothing is repaired, so the prompt appears
    // only while the value was not yet set.
    if (value && *value == 1) return;
    try {
        registry_.writeInteger(Hive::LocalMachine, key, name, 1);
    } catch (const RegistryError& e) {
        // The user is told of the setting all the same; the repair below restarts the daemon.
        qCDebug(lcDial) << "ProhibitIpSec not written:" << e.what();
    }
    dialogs_.messageBox(
        caption(),
        langtext(
            ui_.language, QStringLiteral("1、Setting L2TP parameters, please wait for 10 seconds"),
            QStringLiteral("1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，"
                           "请稍等10秒左右")) +
            kParagraph +
            langtext(
                ui_.language,
                QStringLiteral("2、If there is a special problem, please restart your computer"),
                QStringLiteral("2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试")),
        MsgIcon::Information, MsgButtons::Ok);
    // The label is set before the repair, which can block in its waits, so the user sees why the
    // window is busy.
    setred(*form_.statusLabel);
    form_.statusLabel->setText(langtext(
        ui_.language, QStringLiteral("Setting L2TP parameters, please wait for 10 seconds..."),
        QStringLiteral("正在进行L2TP设置，请稍等10秒左右......")));
    repair_.repairrasservice();
}

void L2tpPreparation::onForceL2tp() {
    const MsgAnswer a =
        dialogs_.messageBox(caption(),
                            langtext(ui_.language, QStringLiteral("Will force L2TP settings ?"),
                                     QStringLiteral("确定要强制生效L2TP的设置吗？")),
                            MsgIcon::Question, MsgButtons::YesNo);
    if (a != MsgAnswer::Yes) return;
    // Unlike prepareparameter, this runs the repair without reading the value first; the repair
    // writes the parameter itself.
    repair_.repairrasservice();
    // The Chinese wording differs between the two scripts, not only in its characters.
    const QString chinese =
        ui_.language == Language::Traditional
            ? QStringLiteral("强制生效完成,尝试继续连接")
            : QStringLiteral("强制生效OK!") + kParagraph + QStringLiteral("尝试继续连接");
    const QString done = langtext(
        ui_.language,
        QStringLiteral("Have finished setting!") + kParagraph + QStringLiteral("Try to connect"),
        chinese);
    dialogs_.messageBox(caption(), done, MsgIcon::Information, MsgButtons::Ok);
}

void L2tpPreparation::onL2tpChosen() {
    form_.protocolLabel->setText(
        langtext(ui_.language, QStringLiteral("Mode: L2TP"), QStringLiteral("连接方式:L2TP")));
}

// Choosing PPTP labels the mode as automatic rather than as PPTP.
void L2tpPreparation::onPptpChosen() {
    form_.protocolLabel->setText(
        langtext(ui_.language, QStringLiteral("Mode: Auto"), QStringLiteral("连接方式:自动")));
}

}  // namespace zenrun
