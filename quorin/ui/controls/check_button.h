#pragma once

#include <QAbstractButton>
#include <functional>

// A toggle drawn as a picture button: the highlighted picture when checked, the plain one
// otherwise; 32 high with 16 px beside the text (13 px). The shown state comes from the page
// (setChecked); a tap only asks for the opposite.
namespace quorin {

class CheckButton : public QAbstractButton {
public:
    // onChanged receives !checked when the user taps an enabled button.
    CheckButton(const QString &text, std::function<void(bool)> onChanged, bool checked = false,
                bool enabled = true, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // The face over an area of the given size.
    static void paint(QPainter &painter, QSizeF size, const QString &text, bool checked,
                      bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A tap leaves the shown state to the page.
    void nextCheckState() override {}

private:
    void _tap();

    std::function<void(bool)> _onChanged;
};

} // namespace quorin
