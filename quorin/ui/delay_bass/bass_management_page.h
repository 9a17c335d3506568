#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;

#include <array>
#include <cstdint>

namespace quorin {

class CheckButton;
class RichSlider;
class RoundedCheckButton;

// The bass management tab for the subwoofer outputs SWL and SWR: the on/off switch, the choice of
// the centre frequency (40, 60, 100 or 120 Hz) and the boost and elasticity amounts (0..100).
// Every control hands its change to Bass and shows the active mode's values, refreshed when Bass
// notifies; the page keeps nothing of its own.
class BassManagementPage : public QWidget {
    Q_OBJECT

public:
    static inline const std::array<QString, 4> frequencyLabels{"40Hz", "60Hz", "100Hz", "120Hz"};

    explicit BassManagementPage(QWidget *parent = nullptr);

    RoundedCheckButton *switchButton() const { return _switch; }
    // The button of a centre-frequency code 0..3; nullptr for any other code.
    CheckButton *frequencyButton(int code) const;
    RichSlider *boostSlider() const { return _boost; }
    RichSlider *elasticitySlider() const { return _elasticity; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *_buildUpperHalf();
    QWidget *_buildLowerHalf();
    void _rebuild();
    // Sets the titles in the current language.
    void _retranslate();

    RoundedCheckButton *_switch = nullptr;
    std::array<CheckButton *, 4> _frequencies{};
    RichSlider *_boost = nullptr;
    RichSlider *_elasticity = nullptr;
    QLabel *_title = nullptr;
    QLabel *_outputs = nullptr;
    QLabel *_onlyFor = nullptr;
    QGroupBox *_frequencyBox = nullptr;
    QLabel *_boostTitle = nullptr;
    QLabel *_elasticityTitle = nullptr;
};

} // namespace quorin
