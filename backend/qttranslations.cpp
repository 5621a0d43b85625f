/*
 * Swaps the one Qt translator the program installs. It is kept in a static so it outlives each
 * call.
 */
#include "backend/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace zenrun {

bool useqttranslations(Language language) {
    // One translator for the whole program, living as long as the application object needs it.
    static std::unique_ptr<QTranslator> current;
    // The previous translator is removed first, so a failed load below leaves Qt's English rather
    // than the old language.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    // English needs no translation file.
    if (language == Language::English) return true;
    const QString name = language == Language::Traditional ? QStringLiteral("qtbase_zh_TW")
                                                           : QStringLiteral("qtbase_zh_CN");
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

}  // namespace zenrun
