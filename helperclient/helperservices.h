#pragma once

#include <memory>

#include "platform/services.h"

namespace zenrun {

class HelperLink;

// The dial-up service repair through zenrun-helperd. Listing processes and reading their
// command lines needs no privilege and is done here (/proc); ending the L2TP daemon and
// starting a service are the helper's, which only ever ends the daemon it started itself.
class HelperServices : public Services {
public:
    // `local` reads the process list.
    HelperServices(const HelperLink& link, std::unique_ptr<Services> local);
    ~HelperServices() override;

    DialUpHost dialUpHost() const override;
    std::vector<Process> processes() override;
    QString commandLine(qint64 pid) override;
    void terminate(qint64 pid) override;
    void startService(const QString& name) override;

private:
    const HelperLink& link_;
    std::unique_ptr<Services> local_;
};

}  // namespace zenrun
