#pragma once

#include "quorin/core/analysis/time_alignment.h"
#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <QString>
#include <QWidget>

#include <array>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace quorin {

class CheckButton;

namespace delay {
class TuningDigitBox;
} // namespace delay

// The delay and phase tab: for each of the twelve outputs a link flag, the delay (0..20 ms in
// steps of 0.02 ms, with the distance sound travels in that time at the temperature of the
// alignment by distance) and the phase. A change on an output whose link flag is set goes to
// every output whose flag is set. The link flags belong to the page alone: they start clear with
// every page and are neither stored nor sent. Delays are shown from Delay and phases from Phase,
// each refreshed when its notifier notifies.
class DelayPhasePage : public QWidget {
    Q_OBJECT

public:
    explicit DelayPhasePage(QWidget *parent = nullptr);

    // The controls of one output (0..11); nullptr for any other index.
    QCheckBox *linkBox(int output) const;
    delay::TuningDigitBox *delayBox(int output) const;
    CheckButton *phaseButton(int output) const;

    bool isLinked(int output) const;

    // Time alignment by distance ("按距离"): a distance field per output (centimetres, empty
    // for outputs to leave alone), the air temperature and "计算", which gives every output
    // with a distance the delay that brings it in time with the farthest one, as one step.
    // Fields take a decimal point or comma. The temperature, 20 °C until a valid one is
    // confirmed (Enter, leaving the field or "计算"), also sets the speed of sound of the
    // distance shown beside every delay.
    CheckButton *byDistanceButton() const { return _byDistance; }
    QLineEdit *distanceField(int output) const;
    QLineEdit *temperatureField() const { return _temperature; }
    void alignByDistance();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QCheckBox *link = nullptr;
        delay::TuningDigitBox *delay = nullptr;
        CheckButton *phase = nullptr;
        QWidget *distancePart = nullptr; // the field and its unit, shown by distance only
        QLineEdit *distance = nullptr;
    };

    QWidget *_buildDistanceBar();
    void _showDistances(bool shown);
    // The distances and the temperature kept from an earlier run.
    void _restoreDistances();
    void _setCelsius(double celsius);

    QWidget *_buildPart(int index, const QString &name);
    // Sets the texts, accessible names and field hints in the current language.
    void _retranslate();
    void _rebuildDelays();
    void _rebuildPhases();
    // The outputs a change on `index` applies to, in ascending order.
    Channels _channels(int index) const;
    // x: half the delay in milliseconds, as the store takes it.
    void _setDelay(int index, double x);
    void _setPhase(int index, bool inverted);

    std::array<Row, channelCount> _rows{};
    CheckButton *_byDistance = nullptr;
    QWidget *_distanceBar = nullptr;
    QLabel *_distanceHint = nullptr;
    QLineEdit *_temperature = nullptr;
    QAbstractButton *_calculate = nullptr;
    double _celsius = tuning::defaultCelsius;
};

} // namespace quorin
