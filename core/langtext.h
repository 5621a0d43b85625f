#pragma once

#include <QString>

#include "core/state/interface.h"
#include "core/textutil.h"

namespace zenrun {

// The three-language rule: English in English, the Chinese form converted to traditional
// characters in traditional Chinese, the Chinese form otherwise. The Chinese literal is the
// only Chinese form in the code.
inline QString langtext(Language language, const QString& english, const QString& chinese) {
    if (language == Language::English) return english;
    if (language == Language::Traditional) return totraditional(chinese);
    return chinese;
}

}  // namespace zenrun
