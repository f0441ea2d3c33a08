/*
 * Makes Korean the default locale and loads Qt's "qtbase" translation, from Qt's own directory
 * unless another is given. A static pointer remembers the installed translator, so that a later
 * call can replace it.
 */
#include "uikit/qt_korean.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool install_qt_korean()
{
    return install_qt_korean(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool install_qt_korean(const QString& translations_dir)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);

    // Owned by the application object, so it lives exactly as long as the texts it translates.
    static QPointer<QTranslator> installed;
    // The QPointer becomes null once the application object has deleted the translator, so it is
    // not deleted twice.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"), translations_dir)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
