#pragma once

// Checks that the screens follow a change of language while they are shown: a stand-in
// translation that turns every Chinese character into "x" is installed and removed at run time,
// and the texts the widgets show are compared before, during and after.

#include <QStringList>
#include <QTranslator>

class QWidget;

namespace ui_test {

// While it exists, every text looked up through Qt's translation system comes back with each
// Chinese character replaced by "x" (so "合成损失 %1 dB" reads "xxxx %1 dB"); installing and
// removing it sends the widgets the same QEvent::LanguageChange a real switch does.
class StandInTranslation : public QTranslator {
public:
    StandInTranslation();
    ~StandInTranslation() override;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

// Every text a user reads on the widgets shown under `root` (labels, buttons, tool tips,
// accessible names, field hints, list items, tab and window titles), one entry per text and
// prefixed with the widget's class, in a stable order.
QStringList shownTexts(QWidget *root);

// Those of `texts` that still hold a Chinese character.
QStringList withChinese(const QStringList &texts);

// The texts shown under `root` that do not fit the widget showing them (a label narrower than
// its longest line, a button or box narrower than its label), each with the room it had.
QStringList clippedTexts(QWidget *root);

} // namespace ui_test
