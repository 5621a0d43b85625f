/*
 * Defines Platform's constructor and destructor where every service type is complete, so the
 * unique_ptr members can be destroyed; only notices is created here, every other service starts
 * null.
 */
#include "platform/platform.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/dns.h"
#include "platform/hotkeys.h"
#include "platform/http.h"
#include "platform/icmp.h"
#include "platform/iphelper.h"
#include "platform/notices.h"
#include "platform/ras.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/systemevents.h"

namespace zenrun {

Platform::Platform() : notices(std::make_shared<ServiceNotices>()) {}
Platform::~Platform() = default;

}  // namespace zenrun
