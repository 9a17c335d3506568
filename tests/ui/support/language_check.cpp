/*
 * Replaces Chinese characters in translated texts at run time and reads texts back from a widget
 * tree, to show which ones miss the change or no longer fit. A StandInTranslation is alive for as
 * long as it should apply; shownTexts() then gathers the texts, and withChinese() keeps the
 * entries the replacement did not reach. clippedTexts() is separate: it compares measured text
 * widths with the widgets' current sizes, so the layout must be settled before the call.
 */
#include "language_check.h"

#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/control_style.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace ui_test {
namespace {

// Tests one UTF-16 unit against ideographs, CJK punctuation and full-width forms, so "，" (0xff0c)
// counts as well as "合" (0x5408). Characters stored as surrogate pairs match none of the ranges.
bool isChinese(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x4e00 && code <= 0x9fff) || (code >= 0x3000 && code <= 0x303f) ||
           (code >= 0xff00 && code <= 0xffef);
}

} // namespace

StandInTranslation::StandInTranslation()
{
    // Needs an existing application object. Qt asks the latest installed translator first, so this
    // one answers ahead of those installed earlier.
    QCoreApplication::installTranslator(this);
}

StandInTranslation::~StandInTranslation()
{
    QCoreApplication::removeTranslator(this);
}

QString StandInTranslation::translate(const char *, const char *sourceText, const char *, int) const
{
    QString text = QString::fromUtf8(sourceText);
    // Swapping unit for unit keeps the length and leaves ASCII alone, so markers such as %1 still
    // work in the result.
    for (QChar &character : text) {
        if (isChinese(character))
            character = QLatin1Char('x');
    }
    return text;
}

QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](const QWidget *widget, const QString &text) {
        if (!text.isEmpty())
            texts << QString::fromLatin1(widget->metaObject()->className()) + ": " + text;
    };
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        // isVisibleTo() ignores whether root itself is on screen, so an unshown screen can be read
        // too, while pages hidden inside it are left out. Root is exempt and is read even when
        // hidden.
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (widget->isWindow())
            add(widget, widget->windowTitle());
        add(widget, widget->toolTip());
        add(widget, widget->accessibleName());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(widget, label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(widget, button->text());
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            add(widget, field->placeholderText());
        if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            add(widget, box->title());
        if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            // Takes the whole list, not just the current choice, so an entry left untranslated in
            // a closed list is found.
            for (int index = 0; index < combo->count(); ++index)
                add(widget, combo->itemText(index));
        }
        if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
            for (int index = 0; index < tabs->count(); ++index)
                add(widget, tabs->tabText(index));
        }
    }
    return texts;
}

// Keeps order and duplicates. The class prefix is Latin-1 and cannot cause a match.
QStringList withChinese(const QStringList &texts)
{
    QStringList result;
    for (const QString &text : texts) {
        if (std::any_of(text.begin(), text.end(), isChinese))
            result << text;
    }
    return result;
}

QStringList clippedTexts(QWidget *root)
{
    QStringList clipped;
    const auto check = [&clipped](const QWidget *widget, const QFont &font, const QString &text,
                                  qreal room) {
        const QFontMetricsF metrics(font);
        if (text.isEmpty())
            return;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const qreal needed = metrics.horizontalAdvance(line);
            // The half pixel absorbs fractional text widths: with 76 px of room, a line of 76.4 px
            // passes and one of 76.6 px is reported.
            if (needed > room + 0.5) {
                clipped << QStringLiteral("%1 \"%2\": %3 px wide in %4 px")
                               .arg(QString::fromLatin1(widget->metaObject()->className()), line)
                               .arg(needed, 0, 'f', 1)
                               .arg(room, 0, 'f', 1);
            }
        }
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            // Wrapped labels break their own lines, and in rich text the tags would be measured as
            // if they were shown.
            if (!label->wordWrap() && !Qt::mightBeRichText(label->text()))
                check(label, label->font(), label->text(), label->contentsRect().width());
        } else if (const auto *button = dynamic_cast<const quorin::ClickButton *>(widget)) {
            // Measured in the style's font, not the widget's own; a button 80 px wide leaves 76 px
            // for text.
            check(button, quorin::style::font(13), button->text(), button->width() - 4);
        } else if (qobject_cast<const QCheckBox *>(widget) != nullptr ||
                   qobject_cast<const QRadioButton *>(widget) != nullptr) {
            const auto *box = static_cast<const QAbstractButton *>(widget);
            // The indicator and its gap come before the text.
            check(box, box->font(), box->text(), box->width() - 18);
        } else if (const auto *plain = qobject_cast<const QAbstractButton *>(widget)) {
            // A button with an icon is skipped, since the room calculated here does not allow for
            // the icon.
            if (plain->icon().isNull())
                check(plain, plain->font(), plain->text(), plain->width() - 4);
        } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            // The arrow takes the right end.
            check(combo, combo->font(), combo->currentText(), combo->width() - 22);
        }
    }
    return clipped;
}

} // namespace ui_test
