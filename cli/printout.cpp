/*
 * Renders the client's properties and the verbs' results either as localized text on stdout or as
 * one compact JSON object per call, chosen once by json_. Every JSON object carries the schema
 * field. Failures always go to stderr as text and, with --json, are also printed as JSON on
 * stdout. Quality figures sit in a nested map whose keys join a path prefix ("tunnel" or "direct")
 * with a figure name, and statusJson and qualityLine both read them that way.
 */
#include "cli/printout.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cstdio>

#include "core/langtext.h"

namespace zenrun::cli {

namespace {
QString bytesText(qulonglong bytes) {
    // Examples: 512 gives "512 B", 1536 gives "1.5 KiB", and 3145728 gives "3.0 MiB".
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    const double kib = static_cast<double>(bytes) / 1024.0;
    if (kib < 1024.0) return QStringLiteral("%1 KiB").arg(kib, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 1);
}

QString durationText(qlonglong seconds) {
    // Hours are neither padded nor wrapped: 3725 gives "1:02:05" and 90000 gives "25:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject lineJson(const QVariantMap& line) {
    const bool measured = line.value(QStringLiteral("measured")).toBool();
    const int delay = line.value(QStringLiteral("delay")).toInt();
    return {{QStringLiteral("name"), line.value(QStringLiteral("name")).toString()},
            {QStringLiteral("address"), line.value(QStringLiteral("address")).toString()},
            {QStringLiteral("type"), line.value(QStringLiteral("type")).toString()},
            {QStringLiteral("rate"), line.value(QStringLiteral("rate")).toString()},
            {QStringLiteral("l2tp"), line.value(QStringLiteral("l2tp")).toBool()},
            {QStringLiteral("delay"), measured && delay >= 0 ? QJsonValue(delay) : QJsonValue()},
            {QStringLiteral("measured"), measured},
            {QStringLiteral("stale"), line.value(QStringLiteral("stale")).toBool()}};
}
// The client's quality figures, which travel as a map of their own inside the properties.
QVariantMap qualityOf(const QVariantMap& p) {
    // The nested map arrives as a D-Bus argument, so it needs qdbus_cast; a missing entry yields
    // an empty map.
    return qdbus_cast<QVariantMap>(p.value(QStringLiteral("Quality")));
}

QJsonObject pathJson(const QVariantMap& quality, const QString& path) {
    QJsonObject out;
    // Example: key "tunnelLastMs" is written as "lastMs" under the tunnel object; an absent figure
    // becomes JSON null.
    for (const char* figure : {"LastMs", "LossPercent", "AverageMs", "JitterMs"}) {
        QString key = QString::fromLatin1(figure);
        const QVariant v = quality.value(path + key);
        key[0] = key[0].toLower();
        out.insert(key, v.isValid() ? QJsonValue::fromVariant(v) : QJsonValue());
    }
    // Absent LastLost reads as false.
    out.insert(QStringLiteral("lastLost"), quality.value(path + QStringLiteral("LastLost")).toBool());
    return out;
}
}  // namespace

Language userLanguage() {
    const QLocale locale = QLocale::system();
    // Non-Chinese locales use English; Traditional script, Taiwan, Hong Kong or Macao use
    // Traditional; any other Chinese locale uses Simplified.
    if (locale.language() != QLocale::Chinese) return Language::English;
    const auto territory = locale.territory();
    if (locale.script() == QLocale::TraditionalChineseScript || territory == QLocale::Taiwan ||
        territory == QLocale::HongKong || territory == QLocale::Macao)
        return Language::Traditional;
    return Language::Simplified;
}

QJsonObject statusJson(const QVariantMap& p) {
    // Missing text properties give "", and missing numbers give 0 or false.
    const auto text = [&p](const char* key) { return p.value(QLatin1String(key)).toString(); };
    return {
        {QStringLiteral("schema"), kJsonSchema},
        {QStringLiteral("state"), text("State")},
        {QStringLiteral("line"), text("Line")},
        {QStringLiteral("area"), text("Area")},
        {QStringLiteral("protocol"), text("Protocol")},
        {QStringLiteral("localIp"), text("LocalIp")},
        {QStringLiteral("serverIp"), text("ServerIp")},
        {QStringLiteral("onlineSeconds"), p.value(QStringLiteral("OnlineSeconds")).toLongLong()},
        {QStringLiteral("bytesSent"), p.value(QStringLiteral("BytesSent")).toLongLong()},
        {QStringLiteral("bytesReceived"), p.value(QStringLiteral("BytesReceived")).toLongLong()},
        {QStringLiteral("message"), text("Message")},
        {QStringLiteral("testing"), p.value(QStringLiteral("Testing")).toBool()},
        {QStringLiteral("prompt"), text("Prompt")},
        {QStringLiteral("quality"),
         QJsonObject{{QStringLiteral("tunnel"), pathJson(qualityOf(p), QStringLiteral("tunnel"))},
                     {QStringLiteral("direct"), pathJson(qualityOf(p), QStringLiteral("direct"))}}}};
}

// One path's figures of the last minute, or nothing when there are none yet.
QString Printout::qualityLine(const QVariantMap& quality, const QString& path,
                              const QString& name) const {
    const QVariant last = quality.value(path + QStringLiteral("LastMs"));
    const bool lastLost = quality.value(path + QStringLiteral("LastLost")).toBool();
    const QVariant loss = quality.value(path + QStringLiteral("LossPercent"));
    // Only last, lastLost and loss decide, so a path with just average or jitter prints nothing.
    if (!last.isValid() && !lastLost && !loss.isValid()) return {};
    QString out = name + word(QStringLiteral(": "), QStringLiteral("："));
    // A measured last time wins over lastLost; e.g. "Direct: last 12 ms; last minute: loss 0%,
    // average 11.5 ms, jitter 0.8 ms".
    if (last.isValid())
        out += word(QStringLiteral("last %1 ms"), QStringLiteral("最近 %1 ms")).arg(last.toInt());
    else if (lastLost)
        out += word(QStringLiteral("last lost"), QStringLiteral("最近一次丢失"));
    else
        out += word(QStringLiteral("no answer yet"), QStringLiteral("尚无应答"));
    if (loss.isValid())
        out += word(QStringLiteral("; last minute: loss %1%"), QStringLiteral("；最近一分钟：丢包 %1%"))
                   .arg(loss.toInt());
    if (const QVariant a = quality.value(path + QStringLiteral("AverageMs")); a.isValid())
        out += word(QStringLiteral(", average %1 ms"), QStringLiteral("，平均 %1 ms"))
                   .arg(a.toDouble(), 0, 'f', 1);
    if (const QVariant j = quality.value(path + QStringLiteral("JitterMs")); j.isValid())
        out += word(QStringLiteral(", jitter %1 ms"), QStringLiteral("，抖动 %1 ms"))
                   .arg(j.toDouble(), 0, 'f', 1);
    return out + QLatin1Char('\n');
}

QString Printout::word(const QString& english, const QString& chinese) const {
    return langtext(language_, english, chinese);
}

// The window's texts break lines as Windows did.
QString Printout::plain(QString text) {
    // Takes a copy so callers' strings stay as they are.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void Printout::print(const QString& text) const {
    std::fputs(plain(text).toUtf8().constData(), stdout);
}

void Printout::printJson(QJsonObject object) const {
    // The object is a copy, so schema is added without touching the caller's; statusJson already
    // sets it.
    if (!object.contains(QStringLiteral("schema")))
        object.insert(QStringLiteral("schema"), kJsonSchema);
    print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
          QLatin1Char('\n'));
}

QString Printout::stateWord(const QString& state) const {
    if (state == QLatin1String("signed-out"))
        return word(QStringLiteral("not signed in"), QStringLiteral("未登录"));
    if (state == QLatin1String("idle"))
        return word(QStringLiteral("not connected"), QStringLiteral("未连接"));
    if (state == QLatin1String("connecting"))
        return word(QStringLiteral("connecting"), QStringLiteral("正在连接"));
    if (state == QLatin1String("connected"))
        return word(QStringLiteral("connected"), QStringLiteral("已连接"));
    if (state == QLatin1String("disconnecting"))
        return word(QStringLiteral("disconnecting"), QStringLiteral("正在断开"));
    // A state without a known word is shown as sent.
    return state;
}

void Printout::status(const QVariantMap& p) const {
    if (json_) return printJson(statusJson(p));
    const auto text = [&p](const char* key) { return p.value(QLatin1String(key)).toString(); };
    const QString state = text("State");
    QString out = word(QStringLiteral("State: "), QStringLiteral("状态：")) + stateWord(state) +
                  QLatin1Char('\n');
    // Each line is left out when its property is empty; e.g. "Line: l (a), L2TP".
    if (!text("Line").isEmpty())
        out += word(QStringLiteral("Line: "), QStringLiteral("线路：")) + text("Line") +
               QStringLiteral(" (") + text("Area") + QStringLiteral("), ") +
               text("Protocol").toUpper() + QLatin1Char('\n');
    if (!text("ServerIp").isEmpty())
        out += word(QStringLiteral("Server: "), QStringLiteral("服务器：")) + text("ServerIp") +
               QLatin1Char('\n');
    if (!text("LocalIp").isEmpty())
        out += word(QStringLiteral("Local address: "), QStringLiteral("本机地址：")) +
               text("LocalIp") + QLatin1Char('\n');
    // Online time, traffic and quality are shown only while connected.
    if (state == QLatin1String("connected"))
        out += word(QStringLiteral("Online: "), QStringLiteral("在线时间：")) +
               durationText(p.value(QStringLiteral("OnlineSeconds")).toLongLong()) +
               QLatin1Char('\n') + word(QStringLiteral("Sent: "), QStringLiteral("发送：")) +
               bytesText(p.value(QStringLiteral("BytesSent")).toULongLong()) +
               word(QStringLiteral(", received: "), QStringLiteral("，接收：")) +
               bytesText(p.value(QStringLiteral("BytesReceived")).toULongLong()) +
               QLatin1Char('\n');
    if (state == QLatin1String("connected")) {
        const QVariantMap quality = qualityOf(p);
        out += qualityLine(quality, QStringLiteral("tunnel"),
                           word(QStringLiteral("Through the tunnel"), QStringLiteral("隧道内")));
        out += qualityLine(quality, QStringLiteral("direct"),
                           word(QStringLiteral("Direct"), QStringLiteral("直连")));
    }
    if (p.value(QStringLiteral("Testing")).toBool())
        out += word(QStringLiteral("A speed test is running.\n"), QStringLiteral("正在测速。\n"));
    if (!text("Prompt").isEmpty())
        out += word(QStringLiteral("The window asks: "), QStringLiteral("窗口提示：")) +
               text("Prompt") + QLatin1Char('\n');
    if (!text("Message").isEmpty())
        out += word(QStringLiteral("Message: "), QStringLiteral("提示：")) + text("Message") +
               QLatin1Char('\n');
    print(out);
}

void Printout::areas(const QStringList& areas) const {
    if (json_) return printJson({{QStringLiteral("areas"), QJsonArray::fromStringList(areas)}});
    for (const QString& area : areas) print(area + QLatin1Char('\n'));
}

void Printout::lines(const QString& area, const QList<QVariantMap>& lines) const {
    if (json_) {
        QJsonArray list;
        for (const QVariantMap& line : lines) list.append(lineJson(line));
        return printJson({{QStringLiteral("area"), area}, {QStringLiteral("lines"), list}});
    }
    QString out = word(QStringLiteral("LINE\tADDRESS\tDELAY\tRATE\tTYPE\tL2TP\n"),
                       QStringLiteral("线路\t地址\t延迟\t在线率\t类型\tL2TP\n"));
    for (const QVariantMap& line : lines) {
        // The text rows are built from lineJson, so delay and l2tp read the same as in JSON: "-"
        // when unmeasured, "no answer" when measured with no delay, else "N ms".
        const QJsonObject j = lineJson(line);
        QString delay = QStringLiteral("-");
        if (!j.value(QStringLiteral("delay")).isNull())
            delay = QStringLiteral("%1 ms").arg(j.value(QStringLiteral("delay")).toInt());
        else if (j.value(QStringLiteral("measured")).toBool())
            delay = word(QStringLiteral("no answer"), QStringLiteral("无响应"));
        out += QStringList{j.value(QStringLiteral("name")).toString(),
                           j.value(QStringLiteral("address")).toString(),
                           delay,
                           j.value(QStringLiteral("rate")).toString(),
                           j.value(QStringLiteral("type")).toString(),
                           j.value(QStringLiteral("l2tp")).toBool()
                               ? word(QStringLiteral("yes"), QStringLiteral("支持"))
                               : QStringLiteral("-")}
                   .join(QLatin1Char('\t')) +
               QLatin1Char('\n');
    }
    print(out);
}

void Printout::done(const QString& sentence, const QVariantMap& properties) const {
    if (!json_) {
        // In text mode an empty sentence prints nothing at all.
        if (!sentence.isEmpty()) print(sentence + QLatin1Char('\n'));
        return;
    }
    // With no properties, JSON output is just the schema field.
    printJson(properties.isEmpty() ? QJsonObject{} : statusJson(properties));
}

void Printout::failure(const Outcome& outcome) const {
    // The reason always goes to stderr, even with --json, where the error object is printed on
    // stdout as well.
    std::fputs(plain("zenrun-cli: " + outcome.reason + QLatin1Char('\n')).toUtf8().constData(),
               stderr);
    if (json_)
        printJson({{QStringLiteral("error"), outcome.error},
                   {QStringLiteral("message"), outcome.reason}});
}

}  // namespace zenrun::cli
