#include "quorin/ui/delay_bass/delay_phase_page.h"

#include "quorin/controls/check_button.h"
#include "quorin/controls/delay_digit_box.h"
#include "quorin/models/delay.h"
#include "quorin/models/phase.h"
#include "quorin/ui/channel_names.h"
#include "quorin/ui/notifier_watch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorin {
namespace {

constexpr double maximumMilliseconds = 20;
constexpr double millisecondStep = 0.02;
constexpr int rowsPerColumn = channelCount / 2;

QString phaseText(bool inverted)
{
    return inverted ? QStringLiteral("反相") : QStringLiteral("正相");
}

// The store keeps half the delay; the page shows milliseconds.
double shownMilliseconds(int output)
{
    return 2 * Delay::instance().get(output);
}

} // namespace

DelayPhasePage::DelayPhasePage(QWidget *parent)
    : QWidget(parent)
{
    // Outputs 0, 2, 4, ... on the left, 1, 3, 5, ... on the right, each column's rows spread
    // over the height.
    auto *columns = new QHBoxLayout(this);
    columns->addStretch();
    for (int side = 0; side < 2; ++side) {
        auto *column = new QVBoxLayout;
        column->addStretch();
        for (int row = 0; row < rowsPerColumn; ++row) {
            const int output = 2 * row + side;
            column->addWidget(_buildPart(output, channelNames[output]), 0, Qt::AlignLeft);
            column->addStretch();
        }
        columns->addLayout(column);
        columns->addStretch();
    }

    auto *delayWatch = new NotifierWatch(this, [this] { _rebuildDelays(); });
    delayWatch->watch(Delay::instance());
    auto *phaseWatch = new NotifierWatch(this, [this] { _rebuildPhases(); });
    phaseWatch->watch(Phase::instance());
}

QCheckBox *DelayPhasePage::linkBox(int output) const
{
    return isChannel(output) ? _rows[output].link : nullptr;
}

delay::TuningDigitBox *DelayPhasePage::delayBox(int output) const
{
    return isChannel(output) ? _rows[output].delay : nullptr;
}

CheckButton *DelayPhasePage::phaseButton(int output) const
{
    return isChannel(output) ? _rows[output].phase : nullptr;
}

bool DelayPhasePage::isLinked(int output) const
{
    return isChannel(output) && _rows[output].link->isChecked();
}

QWidget *DelayPhasePage::_buildPart(int index, const QString &name)
{
    auto *part = new QWidget(this);
    auto *layout = new QHBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    Row &row = _rows[index];

    row.link = new QCheckBox(part);
    row.link->setAccessibleName(name + QStringLiteral(" 联动"));
    layout->addWidget(row.link);

    auto *label = new QLabel(name, part);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(80);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label);

    row.delay = new delay::TuningDigitBox(
        0, maximumMilliseconds, shownMilliseconds(index), millisecondStep, 2,
        [this, index](double milliseconds) { _setDelay(index, milliseconds / 2); }, part);
    row.delay->setFixedWidth(180);
    row.delay->setAccessibleName(name + QStringLiteral(" 延时"));
    layout->addWidget(row.delay);

    const bool inverted = Phase::instance().get(index);
    row.phase = new CheckButton(
        phaseText(inverted), [this, index](bool invert) { _setPhase(index, invert); }, inverted,
        true, part);
    row.phase->setAccessibleName(name + QStringLiteral(" 相位"));
    layout->addWidget(row.phase);
    return part;
}

void DelayPhasePage::_rebuildDelays()
{
    for (int output = 0; output < channelCount; ++output)
        _rows[output].delay->setValue(shownMilliseconds(output));
}

void DelayPhasePage::_rebuildPhases()
{
    // setChecked from here emits no click, so the refresh reports nothing.
    for (int output = 0; output < channelCount; ++output) {
        const bool inverted = Phase::instance().get(output);
        _rows[output].phase->setText(phaseText(inverted));
        _rows[output].phase->setChecked(inverted);
    }
}

Channels DelayPhasePage::_channels(int index) const
{
    if (!isLinked(index))
        return {index};
    Channels linked;
    for (int output = 0; output < channelCount; ++output) {
        if (isLinked(output))
            linked.push_back(output);
    }
    return linked;
}

void DelayPhasePage::_setDelay(int index, double x)
{
    // The box reports only values in its range; anything else never reaches the store.
    if (!(x >= 0 && x <= maximumMilliseconds / 2))
        return;
    Delay::set(_channels(index), x);
}

void DelayPhasePage::_setPhase(int index, bool inverted)
{
    Phase::set(_channels(index), inverted);
}

} // namespace quorin
