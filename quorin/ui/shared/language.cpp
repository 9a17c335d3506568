/*
 * Keeps one language for the whole process and swaps the installed translator to match it. atStart
 * only decides on a language, use applies one, and choose applies it and stores the code that
 * atStart reads in a later run. The source texts are Chinese, so each language needs just one
 * catalogue: ours for English, Qt's own for Chinese.
 */
#include "quorin/ui/shared/language.h"

#include "engine/log.h"
#include "quorin/core/store/translation.h"
#include "quorin/ui/shared/user_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorin::language {
namespace {

const QString settingsKey = QStringLiteral("language");

struct Translators {
    // Our texts in English.
    QTranslator english;
    // Qt's own texts (file dialogs, standard buttons) in Chinese.
    QTranslator qtChinese;
    bool englishLoaded = false;
    bool qtChineseLoaded = false;
    Language current = Language::Chinese;
};

// Built on the first call and kept until exit, because Qt holds only a pointer to an installed
// translator.
Translators &translators()
{
    static Translators instance;
    return instance;
}

// Looks the text up at each call, so the result follows a later switch; without a translation the
// source text comes back unchanged.
std::string translateForCore(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source).toStdString();
}

} // namespace

std::optional<Language> fromCode(const QString &code)
{
    if (code == QLatin1String("zh"))
        return Language::Chinese;
    if (code == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString codeOf(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

Language atStart(std::optional<Language> asked, const QLocale &system)
{
    if (asked)
        return *asked;
    // A missing or unknown code gives nullopt and falls through to the system: a stored "fr" on a
    // German system ends in Chinese.
    if (const auto chosen = fromCode(settings::value(settingsKey).toString()))
        return *chosen;
    return system.language() == QLocale::English ? Language::English : Language::Chinese;
}

Language current()
{
    return translators().current;
}

void use(Language language)
{
    auto &all = translators();
    setTranslator(translateForCore);
    // A failed load leaves the flag false, so the next call tries again; the switch goes on
    // without that catalogue.
    if (!all.englishLoaded) {
        all.englishLoaded = all.english.load(QStringLiteral(":/i18n/norvane_en.qm"));
        if (!all.englishLoaded)
            engine::log("Language: the English texts are missing from the module");
    }
    if (!all.qtChineseLoaded) {
        all.qtChineseLoaded = all.qtChinese.load(
            QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!all.qtChineseLoaded)
            engine::log("Language: Qt's Chinese catalogue is not installed; its dialogs stay "
                        "in English");
    }
    // Set before the translators change, so that code reacting to LanguageChange already reads the
    // new language from current().
    all.current = language;
    // Each install and removal sends every widget a LanguageChange.
    if (language == Language::English) {
        QCoreApplication::removeTranslator(&all.qtChinese);
        if (all.englishLoaded)
            QCoreApplication::installTranslator(&all.english);
    } else {
        QCoreApplication::removeTranslator(&all.english);
        if (all.qtChineseLoaded)
            QCoreApplication::installTranslator(&all.qtChinese);
    }
    engine::log("Language: " + codeOf(language).toStdString());
}

void choose(Language language)
{
    use(language);
    settings::setValue(settingsKey, codeOf(language));
}

} // namespace quorin::language
