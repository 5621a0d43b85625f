#pragma once

#include "core/state/interface.h"

namespace zenrun {

// Qt's own texts — the standard buttons of message boxes ("OK", "Yes", "No"), the context
// menu of edit boxes — in the interface language: Qt's simplified Chinese, its traditional
// Chinese or Qt's English. Each call replaces what the previous one put in place. False when
// the language's translation is not installed (package qt6-translations-l10n); Qt's English
// then stays.
bool useqttranslations(Language language);

}  // namespace zenrun
