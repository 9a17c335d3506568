#pragma once

#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace quorin {

// The fixed words of a panel's labels and buttons, kept as the Chinese sources of the panel's
// translation context, so that the panel can show them again in another language.
class PanelTexts {
public:
    explicit PanelTexts(const char *context)
        : _context(context)
    {}

    // A white label that shows `source`.
    QLabel *label(const char *source, QWidget *parent);
    // `button`, which shows `source` and is named by it.
    template<typename Button>
    Button *button(Button *button, const char *source)
    {
        _buttons.emplace_back(button, source);
        return button;
    }

    // Sets every text again, in the language spoken now.
    void retranslate() const;

private:
    const char *_context;
    std::vector<std::pair<QLabel *, const char *>> _labels;
    std::vector<std::pair<QAbstractButton *, const char *>> _buttons;
};

} // namespace quorin
