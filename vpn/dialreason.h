#pragma once

#include <QString>

#include "core/state/interface.h"
#include "platform/ras.h"

namespace zenrun {

// Why the dial-up service refused a dial, in the user's language. The service's own text is
// English with its details (paths, values); it stands in only when the service gave no
// reason, and stays readable for logs through Ras::statusStr().
QString dialreasontext(Language language, RasReason reason, const QString& serviceText);

}  // namespace zenrun
