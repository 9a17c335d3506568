#pragma once

#include "quorin/ui/shared/modal_dialog.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorin {

// The fifth tab: the software version, the amplifier's model, firmware and
// activation date, its factory reset and the change of its connection
// password (both only once the connection is ready), and a language choice.
class AboutPage : public QWidget {
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);

    // The texts of the four information lines, top to bottom.
    QStringList lines() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _rebuild();
    void _factoryReset();
    void _changeLanguage(const QString &code = "CN");

    QWidget *_column = nullptr;
};

// Sets a new connection password: two fields that must agree on six digits, the length the
// login asks for; anything else is refused with a toast and the dialog stays open.
class ChangePasswordDialog : public ModalDialog {
    Q_OBJECT

public:
    explicit ChangePasswordDialog(QWidget *window);

    QLineEdit *newPassword() const { return _new; }
    QLineEdit *confirmation() const { return _confirmation; }
    void confirm();

protected:
    void changeEvent(QEvent *event) override;

private:
    void _retranslate();

    QLabel *_title = nullptr;
    QWidget *_confirm = nullptr;
    QLineEdit *_new = nullptr;
    QLineEdit *_confirmation = nullptr;
};

} // namespace quorin
