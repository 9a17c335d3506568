// The sum panel's rows and their words in the language shown.

#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/panels/acoustic_sum_panel.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/number_field.h"
#include "quorin/ui/shared/style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace quorin {

// The button is made without words; _texts keeps `text` and fills it in on retranslation. `text`
// therefore has to be the source string marked with QT_TR_NOOP, not a translated one.
QAbstractButton *AcousticSumPanel::_button(const char *text, std::function<void()> action,
                                           QWidget *parent)
{
    auto *button = static_cast<QAbstractButton *>(makeClickButton({}, std::move(action), parent));
    _texts.button(button, text);
    return button;
}

// Qt sends LanguageChange when a translator is installed or removed. The base class gets every
// event, this one included.
void AcousticSumPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

// Runs at the end of the constructor and on each language change, so all rows must exist by then.
// Texts built from values, such as loss and status, are not in _texts; they are made again by the
// refreshes at the end.
void AcousticSumPanel::_retranslate()
{
    _texts.retranslate();
    _overlaySwitch->setToolTip(tr("在曲线上显示全部输出的预测响应"));
    for (int channel = 0; channel < channelCount; ++channel) {
        _members[static_cast<std::size_t>(channel)]->setAccessibleName(
            tr("合成 %1").arg(channelNames[static_cast<std::size_t>(channel)]));
    }
    _estimated->setText(tr("相位由幅度估算"));
    _estimated->setAccessibleName(_estimated->text());
    _estimated->setToolTip(tr("测量文件没有相位列：相位按最小相位由幅度估算"));
    for (const auto &[field, name] :
         {std::pair{_low, QT_TR_NOOP("对齐下限")}, std::pair{_high, QT_TR_NOOP("对齐上限")}}) {
        // Set before the tooltip, which is built from it. _typedRange() also names the field by it
        // when the text is not a number.
        field->setAccessibleName(tr(name));
        field->setToolTip(tr("%1：留空为分频点两侧各一个倍频程").arg(field->accessibleName()));
    }
    _loss->setAccessibleName(tr("合成损失"));
    _status->setAccessibleName(tr("自动对齐结果"));
    _refreshStatus();
    // The loss, the hint and the graph's note.
    _refresh();
}

QWidget *AcousticSumPanel::_buildGroupRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_texts.label(QT_TR_NOOP("合成"), row));
    layout->addSpacing(6);
    for (int channel = 0; channel < channelCount; ++channel) {
        const QString &name = channelNames[static_cast<std::size_t>(channel)];
        // The channel is captured by value, so each box keeps its own number after the loop. Its
        // caption is the output's name and is not registered with _texts; only its accessible name
        // is translated.
        auto *member = new CheckButton(
            name, [this, channel](bool on) { setMember(channel, on); }, false, true, row);
        _members[static_cast<std::size_t>(channel)] = member;
        layout->addWidget(member);
    }
    layout->addSpacing(10);
    layout->addWidget(_button(
        QT_TR_NOOP("新组"), [this] { newGroup(); }, row));
    layout->addSpacing(10);
    _estimated = makeWhiteLabel({}, row);
    // Hidden until _refresh() finds a sum that uses an estimated phase.
    _estimated->hide();
    layout->addWidget(_estimated);
    layout->addStretch();
    return row;
}

QWidget *AcousticSumPanel::_buildRangeRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_texts.label(QT_TR_NOOP("对齐范围"), row));
    const auto field = [this, row] {
        auto *typed = makeNumberField({}, 64, row);
        // The typed range is stored before the refresh, and a search or proposal for the old range
        // goes. editingFinished is not emitted by setText(), so filling in the kept range in the
        // constructor does not run this.
        connect(typed, &QLineEdit::editingFinished, this, [this] {
            _keepTypedRange();
            _stopRunning();
            _dropProposal();
            _refresh();
        });
        return typed;
    };
    _low = field();
    layout->addWidget(_low);
    layout->addWidget(makeWhiteLabel("–", row));
    _high = field();
    layout->addWidget(_high);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(16);
    _loss = makeWhiteLabel({}, row);
    layout->addWidget(_loss);
    layout->addStretch();
    return row;
}

QWidget *AcousticSumPanel::_buildActionRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _status = makeWhiteLabel({}, row);
    // The stretch gives the status all the spare width and keeps the buttons at the right end.
    layout->addWidget(_status, 1);
    layout->addWidget(_button(
        QT_TR_NOOP("自动对齐"), [this] { align(); }, row));
    // The cast back is valid because _button() makes its buttons with makeClickButton().
    _apply = static_cast<ClickButton *>(_button(
        QT_TR_NOOP("应用"), [this] { apply(); }, row));
    // Enabled only by _finished(), when a proposal changes at least one delay or polarity.
    _apply->setEnabled(false);
    layout->addWidget(_apply);
    layout->addWidget(_button(
        QT_TR_NOOP("关闭"), [this] { close(); }, row));
    return row;
}

} // namespace quorin
