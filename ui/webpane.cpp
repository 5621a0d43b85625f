/*
 * Shows a remote HTML page in a frameless text browser. navigate records the address and, when
 * fetching is on, downloads it through a proxy-less network manager made on first use, decodes it
 * and sets it as the pane's HTML. Only the newest request's reply is ever shown.
 */
#include "ui/webpane.h"

#include <QNetworkProxy>
#include <QNetworkReply>

#include "platform/codepage.h"

namespace zenrun {

WebPane::WebPane(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
}

void WebPane::navigate(const QString& url) {
    url_ = url;
    if (!fetch_) return;
    if (!nam_) {
        nam_ = new QNetworkAccessManager(this);
        nam_->setProxy(QNetworkProxy::NoProxy);
    }
    if (pending_) pending_->abort();
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(30000);
    QNetworkReply* reply = nam_->get(req);
    pending_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // An aborted earlier request still finishes: it is deleted here, but its page is ignored.
        if (reply != pending_) return;
        if (reply->error() != QNetworkReply::NoError) {
            clear();
            return;
        }
        // Pages of the service are written in the same code page as its replies.
        const QByteArray page = reply->readAll();
        const std::optional<QString> text = fromCodePage(page, ZENRUN_ANSI_CODEPAGE);
        setHtml(text ? *text : QString::fromUtf8(page));
    });
}

}  // namespace zenrun
