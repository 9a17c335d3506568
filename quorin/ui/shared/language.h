#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace quorin::language {

// The languages the screens speak. Chinese is the source language of every text; English comes
// from the translation compiled into the module.
enum class Language { Chinese, English };

// "zh" or "en", as the command line and the settings write them; nullopt for anything else.
std::optional<Language> fromCode(const QString &code);
QString codeOf(Language language);

// The language a run starts in: `asked` (the command line's --language) when given, else the
// one the user last chose, else English on a system whose language is English (an en_* locale)
// and Chinese otherwise (a C or POSIX locale included).
Language atStart(std::optional<Language> asked, const QLocale &system = QLocale::system());

// The language the screens speak now.
Language current();

// Speaks `language` from now on: our texts, Qt's own dialogs and buttons (its Chinese
// catalogue, when the system has it) and the undo steps' names. Every widget is sent
// QEvent::LanguageChange and re-sets its texts, so nothing needs a restart.
void use(Language language);

// The user's choice on the About page: used at once and remembered for the next run.
void choose(Language language);

} // namespace quorin::language
