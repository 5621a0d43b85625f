#pragma once

#include <QString>

#include "core/state/interface.h"

class QWidget;

namespace zenrun {

struct Platform;
class RegistrationDialog;

// Creating an account from the client: the registration dialog's texts, its field checks,
// the request to the primary back-end host and the reply's message. Touches no account
// state: a new account is used only when the user logs in with it.
class Registration {
public:
    Registration(Language language, Platform& platform, RegistrationDialog& form,
                 QString primaryHost);

    void onShown();
    void onSubmitClicked();  // check, send, report; closes on success
    void onCancelClicked();  // cancel

private:
    bool checkfields();
    void send();

    Language language_;
    Platform& platform_;
    RegistrationDialog& form_;
    QString primaryHost_;
    bool busy_ = false;  // a request is on its way
};

// Creates the registration dialog, runs it modally and frees it.
void showregistration(Language language, Platform& platform, const QString& primaryHost,
                      QWidget* parent);

}  // namespace zenrun
