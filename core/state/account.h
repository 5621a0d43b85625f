#pragma once

#include <QString>

namespace zenrun {

// The signed-in account and what the back-end said about it at sign-in. Written by the login
// (and the update notice); read wherever a request names the user or the host.
struct Account {
    bool signedIn = false;
    QString userName;
    QString password;
    QString userInfo;      // the sign-in answer, shown in the tray
    QString serverHost;    // "host:port", no scheme
    QString fallbackHost;  // the other of the two hosts
    QString peerIp;        // this computer's address as the back-end sees it
    QString newVersion;
    QString serverHostIp;  // the back-end's address, routed past the link
    QString updateUrl;
    bool updateChosen = false;   // the user chose to download the new version
    bool routesEnabled = false;  // the account may route only chosen networks through the link
    int versionChecks = 0;       // reminders of a new version shown so far
};

// The codes derived from the credentials, sent with the back-end's requests.
struct AccountCodes {
    QString userCode;
    QString passCode;
    QString upCode;
    QString upCode2;
    QString viewCode;
    QString chainCode1;
    QString chainCode2;
    QString checkCode;
};

}  // namespace zenrun
