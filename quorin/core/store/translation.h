#pragma once

#include <string>

// Marks a text of the Qt-free core that the user reads, for Qt's lupdate (which takes it as
// QT_TRANSLATE_NOOP): the text stays the Chinese source here and is translated where it is
// shown, through translated().
#define NORVANE_TRANSLATE_NOOP(context, text) text

namespace quorin {

// Translates a source text of `context` into the language the program speaks; without a
// translator (the Qt-free tools, tests of the core) the text stays as it is.
using Translator = std::string (*)(const char *context, const char *source);
void setTranslator(Translator translator);
std::string translated(const char *context, const char *source);

} // namespace quorin
