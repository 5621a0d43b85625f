/*
 * Shared rules and steps for the account dialogs. Field checks stop at the first failure with a
 * warning box and move the focus; a name rule admits ASCII letters and digits; a form POST with a
 * fixed timeout turns every failure into an empty reply. submitonce ties them together: it runs
 * the dialog's check, then its send with both buttons disabled, and enables them again however
 * send ends.
 */
#include "backend/accountrules.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <exception>

#include "backend/endpoints.h"
#include "backend/localisation.h"
#include "backend/mystring.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace zenrun {

bool accountname(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        // Each UTF-16 unit is tested against the ASCII ranges, so a letter such as é fails; "ab12"
        // passes and "ab 12" fails on the space.
        const char16_t u = c.unicode();
        const bool alnum =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!alnum) return false;
    }
    return true;
}

void accountmessage(Language language, Dialogs& dialogs, const char* english, const char* chinese) {
    dialogs.messageBox(apptitle(language),
                       langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese)),
                       MsgIcon::Warning, MsgButtons::Ok);
}

bool passchecks(Language language, Dialogs& dialogs, std::initializer_list<FieldCheck> checks) {
    for (const FieldCheck& check : checks) {
        // Checks run in list order and only the first failing one is reported, even when several
        // fail.
        if (!check.fails) continue;
        accountmessage(language, dialogs, check.english, check.chinese);
        check.focus->setFocus();
        return false;
    }
    return true;
}

QString postaccount(Http& http, Clock& clock, const QString& host, const char* path,
                    const FormFields& form) {
    QString reply;
    // No reply is the failure; the dialog says so in its own words.
    const HttpReply r = http.post(endpointurl(host, QString::fromLatin1(path)), form,
                                  kAccountReadTimeoutMs, QString::fromLatin1(kUserAgent));
    if (r.ok)
        reply = r.body;
    else
        qCDebug(lcHttp) << "account request failed:" << r.status << r.error;
    // Pending events run after the request whether it succeeded or not, so a dialog's press
    // handlers may run again here.
    clock.processEvents();
    return reply;
}

QString tr3(Language language, const char* english, const char* chinese) {
    return langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
}

QString trimmed(const QLineEdit* e) {
    return e->text().trimmed();
}

void submitonce(bool& busy, QAbstractButton* submit, QAbstractButton* cancel,
                const std::function<bool()>& check, const std::function<void()>& send) {
    // busy stays true while send runs, so a press handled during its event processing returns here
    // without a second request.
    if (busy) return;
    if (!check()) return;
    busy = true;
    submit->setEnabled(false);
    cancel->setEnabled(false);
    // The request runs from the button's press: whatever it raises must not take the dialog
    // with it, and the buttons come back below.
    try {
        send();
    } catch (const std::exception& e) {
        qCDebug(lcBackend) << "account request failed:" << e.what();
    } catch (...) {
        qCDebug(lcBackend) << "account request failed";
    }
    submit->setEnabled(true);
    cancel->setEnabled(true);
    busy = false;
}

}  // namespace zenrun
