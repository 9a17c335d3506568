/*
 * Lays out a row of controls for every output and keeps each row in step with the delay and phase
 * models. An edit in a row goes through _setDelay or _setPhase, where _channels widens it to the
 * linked outputs, and on to Delay or Phase; their notifications come back through the two rebuild
 * methods, which write the stored values into the controls. Alignment by distance takes a second
 * path: alignByDistance reads all the fields, computes the delays and stores them itself, past the
 * links. The typed distances and the temperature live in the user settings, and _celsius holds the
 * temperature in force.
 */
#include "quorin/ui/delay_bass/delay_phase_page.h"

#include "quorin/core/analysis/time_alignment.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/delay_digit_box.h"
#include "quorin/ui/controls/stepping.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/number_field.h"
#include "quorin/ui/shared/toast.h"
#include "quorin/ui/shared/user_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorin {
namespace {

// This limit counts in the milliseconds the page shows, while the store holds half of that: with a
// range up to 20, _setDelay accepts 0 to 10.
constexpr double maximumMilliseconds = ranges::delay.maximum;
constexpr double millisecondStep = ranges::delay.step;
// The two columns cover every output only while channelCount is even. With an odd count the last
// output would get no row, and the loops over all rows would meet its null pointers.
constexpr int rowsPerColumn = channelCount / 2;

QLineEdit *numberField(const QString &hint, QWidget *parent)
{
    return makeNumberField(hint, 70, parent);
}

QLabel *whiteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    return label;
}

// The helpers outside the class have no tr() of their own. The context given here has to equal the
// one in the QT_TRANSLATE_NOOP marks, or the lookup finds no translation and returns the source
// text.
QString translated(const char *source)
{
    return QCoreApplication::translate("quorin::DelayPhasePage", source);
}

QString phaseText(bool inverted)
{
    return inverted ? translated(QT_TRANSLATE_NOOP("quorin::DelayPhasePage", "反相"))
                    : translated(QT_TRANSLATE_NOOP("quorin::DelayPhasePage", "正相"));
}

// Keeps the order of the list and uses its entries as indices into channelNames without a check,
// so callers pass valid outputs only.
QString namesOf(const QList<int> &outputs)
{
    QStringList names;
    for (const int output : outputs)
        names << channelNames[output];
    // The separator of a list of outputs in a sentence.
    return names.join(translated(QT_TRANSLATE_NOOP("quorin::DelayPhasePage", "、")));
}

// The store keeps half the delay; the page shows milliseconds.
double shownMilliseconds(int output)
{
    // A stored 2.5 shows as 5 ms; the box callback in _buildPart halves the value again on the way
    // back.
    return 2 * Delay::instance().get(output);
}

// Where the distances and the temperature of 按距离 are kept between runs.
const QString temperatureKey = QStringLiteral("distances/temperature");
// The key is built from the output's name, not its index. _buildPart writes and _restoreDistances
// reads with the same name, so a distance kept under a name is no longer found once that name
// changes.
QString distanceKey(const QString &output)
{
    return "distances/" + output;
}

} // namespace

DelayPhasePage::DelayPhasePage(QWidget *parent)
    : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->addWidget(_buildDistanceBar());
    // Outputs 0, 2, 4, ... on the left, 1, 3, 5, ... on the right, each column's rows spread
    // over the height.
    auto *columns = new QHBoxLayout;
    page->addLayout(columns, 1);
    columns->addStretch();
    for (int side = 0; side < 2; ++side) {
        auto *column = new QVBoxLayout;
        column->addStretch();
        for (int row = 0; row < rowsPerColumn; ++row) {
            // The side supplies the odd or even part: row 2 gives output 4 on the left and 5 on
            // the right.
            const int output = 2 * row + side;
            column->addWidget(_buildPart(output, channelNames[output]), 0, Qt::AlignLeft);
            column->addStretch();
        }
        columns->addLayout(column);
        columns->addStretch();
    }

    // These three calls dereference the controls of every row and of the distance bar, so they
    // come after the building. The kept distances are filled in even though their fields start
    // hidden.
    _showDistances(false);
    _restoreDistances();
    _retranslate();

    // The watches are set up once all rows exist, because both refreshes walk through every row.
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
    // The reference stays valid because _rows is an array of fixed size; the controls stored
    // through it are what the accessors and the refreshes use later.
    Row &row = _rows[index];

    row.link = new QCheckBox(part);
    layout->addWidget(row.link);

    auto *label = new QLabel(name, part);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(80);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label);

    // The box works in shown milliseconds, and the callback passes on half: 5 ms typed reaches
    // _setDelay as 2.5.
    row.delay = new delay::TuningDigitBox(
        0, maximumMilliseconds, shownMilliseconds(index), millisecondStep, 2,
        [this, index](double milliseconds) { _setDelay(index, milliseconds / 2); }, part);
    row.delay->setFixedWidth(180);
    layout->addWidget(row.delay);
    // The centimetres follow the speed of sound at the temperature set for 按距离.
    row.delay->setCentimetresPerMillisecond(tuning::centimetresPerMillisecond(_celsius));

    const bool inverted = Phase::instance().get(index);
    // Checked means inverted. The click handler only passes the new state on; the caption follows
    // in _rebuildPhases when Phase notifies.
    row.phase = new CheckButton(
        phaseText(inverted), [this, index](bool invert) { _setPhase(index, invert); }, inverted,
        true, part);
    layout->addWidget(row.phase);

    row.distancePart = new QWidget(part);
    auto *distance = new QHBoxLayout(row.distancePart);
    distance->setContentsMargins(8, 0, 0, 0);
    row.distance = numberField(QString(), row.distancePart);
    // The distances typed are kept for the next run: a tuner measures a car once.
    connect(row.distance, &QLineEdit::editingFinished, this, [field = row.distance, name] {
        // An emptied field overwrites the kept distance. Text that is no number or lies out of
        // range writes nothing, so the last valid distance stays in the settings. The trimmed text
        // is kept instead of the parsed value, so the field comes back as it was typed.
        const TypedNumber entry = readTypedNumber(field->text());
        if (entry.kind == TypedNumber::Kind::Empty)
            settings::setValue(distanceKey(name), QString());
        else if (entry.kind == TypedNumber::Kind::Number && entry.value >= 0 &&
                 entry.value <= tuning::maxDistanceCm)
            settings::setValue(distanceKey(name), field->text().trimmed());
    });
    distance->addWidget(row.distance);
    distance->addWidget(whiteLabel(QStringLiteral("cm"), row.distancePart));
    layout->addWidget(row.distancePart);
    return part;
}

QWidget *DelayPhasePage::_buildDistanceBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch();
    _byDistance = new CheckButton(
        QString(), [this](bool on) { _showDistances(on); }, false, true, bar);
    row->addWidget(_byDistance);

    // The fields sit in a widget of their own beside the toggle, so that hiding them leaves the
    // toggle in reach.
    _distanceBar = new QWidget(bar);
    auto *fields = new QHBoxLayout(_distanceBar);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    _distanceHint = whiteLabel(QString(), _distanceBar);
    fields->addWidget(_distanceHint);
    _temperature = numberField(QStringLiteral("20"), _distanceBar);
    // The same default initialises _celsius, so the field and the centimetres beside the delays
    // agree until another temperature is restored or typed.
    _temperature->setText(QString::number(tuning::defaultCelsius));
    connect(_temperature, &QLineEdit::editingFinished, this, [this] {
        // An invalid entry stays visible in the field while _celsius keeps its last valid value;
        // alignByDistance reads the text again and reports what is wrong with it.
        const TypedNumber entry = readTypedNumber(_temperature->text());
        if (entry.kind == TypedNumber::Kind::Number && entry.value >= tuning::minCelsius &&
            entry.value <= tuning::maxCelsius)
            _setCelsius(entry.value);
    });
    fields->addWidget(_temperature);
    fields->addWidget(whiteLabel(QStringLiteral("°C"), _distanceBar));
    _calculate = new ClickButton(
        QString(), [this] { alignByDistance(); }, _distanceBar);
    fields->addWidget(_calculate);
    row->addWidget(_distanceBar);
    row->addStretch();
    return bar;
}

void DelayPhasePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void DelayPhasePage::_retranslate()
{
    for (int output = 0; output < channelCount; ++output) {
        const Row &row = _rows[output];
        const QString &name = channelNames[output];
        row.link->setAccessibleName(tr("%1 联动").arg(name));
        row.delay->setAccessibleName(tr("%1 延时").arg(name));
        // The caption depends on both the language and the state, so it is derived afresh from the
        // stored phase.
        row.phase->setText(phaseText(Phase::instance().get(output)));
        row.phase->setAccessibleName(tr("%1 相位").arg(name));
        row.distance->setPlaceholderText(tr("距离"));
        row.distance->setAccessibleName(tr("%1 距离").arg(name));
    }
    _byDistance->setText(tr("按距离"));
    _byDistance->setAccessibleName(_byDistance->text());
    _distanceHint->setText(tr("填入每个扬声器到听音位置的距离，留空的输出不改；温度"));
    _temperature->setAccessibleName(tr("温度"));
    _calculate->setText(tr("计算"));
    _calculate->setAccessibleName(_calculate->text());
}

// Serves the toggle's click as well as the constructor, which is why it sets the button too.
// Hiding the fields keeps their text.
void DelayPhasePage::_showDistances(bool shown)
{
    _byDistance->setChecked(shown);
    _distanceBar->setVisible(shown);
    for (auto &row : _rows)
        row.distancePart->setVisible(shown);
}

// Kept values pass the same range tests as typed ones, and a distance that fails leaves its field
// empty, which keeps that output out of the alignment. setText does not emit editingFinished, so
// filling the fields does not write the distances back.
void DelayPhasePage::_restoreDistances()
{
    for (int output = 0; output < channelCount; ++output) {
        const QString kept = settings::value(distanceKey(channelNames[output])).toString();
        const TypedNumber entry = readTypedNumber(kept);
        if (entry.kind == TypedNumber::Kind::Number && entry.value >= 0 &&
            entry.value <= tuning::maxDistanceCm)
            _rows[output].distance->setText(kept);
    }
    // Without the flag a missing or unreadable temperature would look like 0 °C; with it, the
    // default stays in force.
    bool isNumber = false;
    const double celsius = settings::value(temperatureKey).toDouble(&isNumber);
    if (isNumber && celsius >= tuning::minCelsius && celsius <= tuning::maxCelsius) {
        _temperature->setText(QString::number(celsius));
        _setCelsius(celsius);
    }
}

// Brings the settings and the centimetres of every delay box in line with the new temperature. It
// checks no range and leaves the text field alone, so callers validate the value first.
void DelayPhasePage::_setCelsius(double celsius)
{
    _celsius = celsius;
    settings::setValue(temperatureKey, celsius);
    for (auto &row : _rows)
        row.delay->setCentimetresPerMillisecond(tuning::centimetresPerMillisecond(celsius));
}

QLineEdit *DelayPhasePage::distanceField(int output) const
{
    return isChannel(output) ? _rows[output].distance : nullptr;
}

void DelayPhasePage::alignByDistance()
{
    // Every field is checked before anything changes: one bad number changes nothing, and the
    // toast names every field that is wrong and why.
    QStringList problems;
    const TypedNumber celsius = readTypedNumber(_temperature->text());
    if (celsius.kind == TypedNumber::Kind::Empty) {
        problems << tr("请填入温度");
    } else if (celsius.kind == TypedNumber::Kind::NotANumber) {
        problems << tr("温度不是数字");
    } else if (celsius.value < tuning::minCelsius || celsius.value > tuning::maxCelsius) {
        problems << tr("温度应在 %1 到 %2 °C 之间").arg(tuning::minCelsius).arg(tuning::maxCelsius);
    } else {
        // A valid temperature takes effect at this point, even when a wrong distance ends the
        // alignment further down without touching a delay.
        _setCelsius(celsius.value);
    }
    // The entries start without a value, and an empty field leaves its entry that way; this is how
    // an output is marked as not taking part.
    tuning::Distances distances{};
    QList<int> notNumbers;
    QList<int> outOfRange;
    for (int output = 0; output < channelCount; ++output) {
        const TypedNumber entry = readTypedNumber(_rows[output].distance->text());
        if (entry.kind == TypedNumber::Kind::NotANumber)
            notNumbers << output;
        else if (entry.kind == TypedNumber::Kind::Number &&
                 (entry.value < 0 || entry.value > tuning::maxDistanceCm))
            outOfRange << output;
        else if (entry.kind == TypedNumber::Kind::Number)
            distances[output] = entry.value;
    }
    if (!notNumbers.isEmpty())
        problems << tr("%1 的距离不是数字").arg(namesOf(notNumbers));
    if (!outOfRange.isEmpty())
        problems << tr("%1 的距离应在 0 到 %2 cm 之间")
                        .arg(namesOf(outOfRange))
                        .arg(tuning::maxDistanceCm);
    if (!problems.isEmpty()) {
        // The separator between the problems of one message.
        showToast(problems.join(tr("；")));
        return;
    }
    // Tests for presence, not size, so a typed 0 counts as a distance.
    if (std::none_of(distances.begin(), distances.end(), [](auto d) { return d.has_value(); })) {
        showToast(tr("请先填入扬声器的距离"));
        return;
    }
    // A wrong temperature has already returned above, so _celsius equals the number in the field
    // here.
    const auto alignment = tuning::alignByDistance(distances, _celsius);
    {
        // The inner block ends the step before the toast below. Each delay is set for its own
        // output alone and not through _channels, since a link would spread one computed delay
        // over the others. The result counts in hundredths of the stored unit: 250 is passed as
        // 2.5 and shows as 5 ms. Outputs already at their delay are skipped.
        History::Step step; // one step, however many outputs change
        const auto &stored = DataCenter::instance().activeMode.delays;
        for (int output = 0; output < channelCount; ++output) {
            const auto &delay = alignment.delays[output];
            if (delay && *delay != stored[output])
                Delay::set({output}, static_cast<double>(*delay) / 100);
        }
    }
    // Limited outputs have already received their capped delay; the toast only tells the user that
    // these are not fully aligned.
    QList<int> limited;
    for (int output = 0; output < channelCount; ++output) {
        if (alignment.limited[output])
            limited << output;
    }
    if (!limited.isEmpty())
        showToast(tr("%1 的延时超出 20 ms，已限制为 20 ms").arg(namesOf(limited)));
}

// The notification does not say which output changed, so all rows are read again.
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

// An output with a clear flag changes alone, even when others are linked. With flags on 0, 3 and
// 5, an edit on 3 yields 0, 3, 5 and an edit on 1 yields just 1.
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

// The negated test also turns away NaN, for which both comparisons are false.
void DelayPhasePage::_setDelay(int index, double x)
{
    // The box reports only values in its range; anything else never reaches the store.
    if (!(x >= 0 && x <= maximumMilliseconds / 2))
        return;
    Delay::set(_channels(index), x);
}

// Linked outputs all take the same state instead of each being flipped, so outputs that differed
// before are equal afterwards.
void DelayPhasePage::_setPhase(int index, bool inverted)
{
    Phase::set(_channels(index), inverted);
}

} // namespace quorin
