#pragma once

#include <QString>

#include "core/state/interface.h"

class QWidget;

namespace zenrun {

struct Platform;
class PasswordDialog;

// Changing an account's password from the client: the password dialog's texts, its field
// checks, the request to the primary back-end host and the reply's message. Any account may
// be named, not only the signed-in one; the back-end decides. Touches no account state.
class PasswordChange {
public:
    PasswordChange(Language language, Platform& platform, PasswordDialog& form,
                   QString primaryHost);

    void onShown();
    void onSubmitClicked();  // check, send, report; closes on success
    void onCancelClicked();  // cancel

private:
    bool checkfields();
    void send();

    Language language_;
    Platform& platform_;
    PasswordDialog& form_;
    QString primaryHost_;
    bool busy_ = false;  // a request is on its way
};

// Creates the password dialog, runs it modally and frees it.
void showpassword(Language language, Platform& platform, const QString& primaryHost,
                  QWidget* parent);

}  // namespace zenrun
