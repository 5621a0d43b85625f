// The assembly's share of the login, the languages and the update notice.

#include "app/clientapp.h"
#include "backend/endpoints.h"
#include "backend/login.h"
#include "backend/loginwindow.h"
#include "backend/updatenotice.h"
#include "core/state/clientstate.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace zenrun {

void ClientApp::wireLogin() {
    reminder_ = std::make_unique<VersionReminder>(state_.account, state_.ui, *platform_.dialogs,
                                                  *main_->versionReminderTimer);
}

// The start-up instances of the login window and the update notice are never shown; the
// login window's creation reads the stored options again and applies the stored language to
// both windows.
void ClientApp::createLoginInstances() {
    loginInstance_ = std::make_unique<LoginWindow>();
    loginInstanceLogic_ =
        std::make_unique<Login>(state_.account, state_.codes, state_.ui, state_.lines, platform_,
                                *loginInstance_, *main_, Hosts::defaults());
    noticeInstance_ = std::make_unique<UpdateNoticeDialog>();
}

}  // namespace zenrun
