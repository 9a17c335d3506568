// The automatic equalizer's rows and their words in the language shown.

#include "quorin/core/session/panel_settings.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/panels/auto_eq_panel.h"
#include "quorin/ui/shared/number_field.h"
#include "quorin/ui/shared/style.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace quorin {

// `name` is kept as a pointer and translated again at each language change, so it must be a string
// literal or live as long as the panel.
QLineEdit *AutoEqPanel::_field(const char *name, double hint, double value, QWidget *parent)
{
    auto *field = makeNumberField(QString::number(hint), 56, parent);
    // QString::number keeps six significant digits, so a stored 1234.5678 shows as 1234.57, and
    // that is what the next fit reads.
    field->setText(QString::number(value));
    _fieldNames.emplace_back(field, name);
    // textEdited is sent for typing only, not for setText, so filling the fields from code does
    // not count as an edit.
    connect(field, &QLineEdit::textEdited, this, [this] { _edited = true; });
    // A value typed counts when the user leaves the field or presses Enter.
    connect(field, &QLineEdit::editingFinished, this, [this] {
        // Clears the mark as it reads it. Qt may send editingFinished for Enter and again when the
        // focus leaves, and only the first may start a fit; a field merely passed through starts
        // none.
        if (std::exchange(_edited, false)) {
            // Stored even when no fit was asked for yet, so a valid value is remembered without
            // pressing "计算".
            _keepTyped();
            _inputsChanged();
        }
    });
    return field;
}

void AutoEqPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void AutoEqPanel::_retranslate()
{
    _texts.retranslate();
    // Only names and tooltips change; the typed numbers stay. The accessible name is also what
    // readField quotes in its message, so that follows the language too.
    for (const auto &[field, name] : _fieldNames) {
        field->setAccessibleName(tr(name));
        field->setToolTip(field->accessibleName());
    }
    _status->setAccessibleName(tr("自动EQ结果"));
    _start->setAccessibleName(tr("起点"));
    // Only the words: the start chosen stays.
    _start->setItemText(0, tr("从平直开始"));
    _start->setItemText(1, tr("从当前频段开始"));
    // Must follow the loop above, which gives the field for the number of bands a plain tooltip;
    // _refreshTitle replaces it with the one naming the usable count.
    _refreshTitle();
    _refreshTarget();
    // Built again from _running and _proposal, so a result already shown changes language without
    // a new fit.
    _refreshStatus();
}

QWidget *AutoEqPanel::_buildTargetRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // QT_TR_NOOP only marks the text for translation and hands on the source words; _texts puts in
    // the translated ones when _retranslate runs. Units such as "Hz" are plain labels, as they
    // read the same in every language.
    layout->addWidget(_texts.label(QT_TR_NOOP("目标"), row));
    _houseButton = new CheckButton(
        {}, [this](bool) { useHouseCurve(); }, true, true, row);
    _texts.button(_houseButton, QT_TR_NOOP("房间曲线"));
    layout->addWidget(_houseButton);
    auto *targetFile = static_cast<QAbstractButton *>(makeClickButton(
        {}, [this] { loadTarget(); }, row));
    _texts.button(targetFile, QT_TR_NOOP("目标文件…"));
    layout->addWidget(targetFile);
    layout->addSpacing(10);
    // The defaults become the hints and the stored settings the values, so clearing a field
    // returns to the default and not to the last value used.
    const tuning::HouseCurve defaults;
    const tuning::HouseCurve &house = PanelSettings::instance().autoEq().house;
    layout->addWidget(_texts.label(QT_TR_NOOP("低频"), row));
    _shelf = _field(QT_TR_NOOP("低频提升"), defaults.bassShelfDb, house.bassShelfDb, row);
    layout->addWidget(_shelf);
    layout->addWidget(_texts.label(QT_TR_NOOP("dB，低于"), row));
    _shelfCorner = _field(QT_TR_NOOP("低频转折"), defaults.bassCornerHz, house.bassCornerHz, row);
    layout->addWidget(_shelfCorner);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("高频"), row));
    _tilt = _field(QT_TR_NOOP("高频倾斜"), defaults.tiltDbPerOctave, house.tiltDbPerOctave, row);
    layout->addWidget(_tilt);
    layout->addWidget(_texts.label(QT_TR_NOOP("dB/倍频程，高于"), row));
    _tiltCorner = _field(QT_TR_NOOP("倾斜起点"), defaults.tiltCornerHz, house.tiltCornerHz, row);
    layout->addWidget(_tiltCorner);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    // Stays blank with the house curve; _refreshTarget writes the file's name here.
    _targetName = makeWhiteLabel({}, row);
    layout->addWidget(_targetName);
    layout->addStretch();
    return row;
}

QWidget *AutoEqPanel::_buildLimitsRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Used for the hints only, as in the target row; the values shown come from the session's
    // limits.
    const autoeq::Limits defaults;
    const autoeq::Limits &limits = PanelSettings::instance().autoEq().limits;
    layout->addWidget(_texts.label(QT_TR_NOOP("匹配范围"), row));
    _low = _field(QT_TR_NOOP("匹配下限"), defaults.lowHz, limits.lowHz, row);
    layout->addWidget(_low);
    layout->addWidget(makeWhiteLabel("–", row));
    _high = _field(QT_TR_NOOP("匹配上限"), defaults.highHz, limits.highHz, row);
    layout->addWidget(_high);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("单段最大提升"), row));
    _maxBoost = _field(QT_TR_NOOP("单段最大提升"), defaults.maxBoostDb, limits.maxBoostDb, row);
    layout->addWidget(_maxBoost);
    layout->addWidget(makeWhiteLabel("dB", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("总提升不超过"), row));
    _maxTotalBoost =
        _field(QT_TR_NOOP("总提升不超过"), defaults.maxTotalBoostDb, limits.maxTotalBoostDb, row);
    layout->addWidget(_maxTotalBoost);
    layout->addWidget(makeWhiteLabel("dB", row));
    layout->addSpacing(10);
    layout->addWidget(makeWhiteLabel("Q", row));
    _minQ = _field(QT_TR_NOOP("Q下限"), defaults.minQ, limits.minQ, row);
    layout->addWidget(_minQ);
    layout->addWidget(makeWhiteLabel("–", row));
    _maxQ = _field(QT_TR_NOOP("Q上限"), defaults.maxQ, limits.maxQ, row);
    layout->addWidget(_maxQ);
    layout->addStretch();
    return row;
}

QWidget *AutoEqPanel::_buildActionRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _title = makeWhiteLabel({}, row);
    layout->addWidget(_title);
    layout->addSpacing(16);
    _status = makeWhiteLabel({}, row);
    layout->addWidget(_status);
    layout->addStretch();
    // The number of bands and the start sit here, where a window of 1024 pixels still has
    // room for them.
    layout->addWidget(_texts.label(QT_TR_NOOP("频段数"), row));
    // Empty: every band the output may use (its number is the hint).
    const autoeq::Limits &limits = PanelSettings::instance().autoEq().limits;
    // The hint 0 is a placeholder until _refreshTitle puts the usable count there. The value 0 for
    // "not set" is cleared just below, because a visible 0 would be refused as a number of bands.
    _bands = _field(QT_TR_NOOP("频段数"), 0, limits.bands.value_or(0), row);
    if (!limits.bands)
        _bands->clear();
    layout->addWidget(_bands);
    layout->addSpacing(10);
    _start = new QComboBox(row);
    styleDropDown(_start);
    // Two blank items are added so that setCurrentIndex has something to select now and
    // _retranslate has items 0 and 1 to word later.
    _start->addItem({});
    _start->addItem({});
    _start->setCurrentIndex(limits.fromCurrent ? 1 : 0);
    // Qt sends activated only for a choice the user makes, so setting the index or the words from
    // code starts no fit. No _edited mark is needed: a choice is complete at once.
    connect(_start, &QComboBox::activated, this, [this] {
        _keepTyped();
        _inputsChanged();
    });
    layout->addWidget(_start);
    layout->addSpacing(16);
    // Returns the button so that "应用" can be kept in _apply; the other two are not needed again.
    const auto button = [this, row, layout](const char *text, std::function<void()> action) {
        auto *made = static_cast<ClickButton *>(makeClickButton({}, std::move(action), row));
        _texts.button(made, text);
        layout->addWidget(made);
        return made;
    };
    button(QT_TR_NOOP("计算"), [this] { compute(); });
    _apply = button(QT_TR_NOOP("应用"), [this] { apply(); });
    // Nothing is proposed yet; _finished enables it once a result improves at least one output.
    _apply->setEnabled(false);
    button(QT_TR_NOOP("取消"), [this] { cancel(); });
    return row;
}

} // namespace quorin
