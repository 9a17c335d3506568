#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;

namespace quorin {

class CheckButton;
class ClickButton;
class ModalDialog;
class RouteFragment;

namespace level {
class TuningDigitBox;
}

// The first tab of the main screen: the routing of the current input group, the source, the
// frequency mix, the master volume and the noise gate of the group that is shown.
class InputOutputPage : public QWidget {
    Q_OBJECT
public:
    explicit InputOutputPage(QWidget *parent = nullptr);
    ~InputOutputPage() override;

    // Also the index of the noise gate shown: 0 high-level, 1 low-level, 2 digital.
    int currentTab() const { return _tab; }
    RouteFragment *routeFragment(int tab) const { return _fragments.at(tab); }
    CheckButton *tabButton(int tab) const { return _tabButtons.at(tab); }
    QComboBox *sourceSelector() const { return _source; }
    level::TuningDigitBox *masterVolumeBox() const { return _master; }
    QCheckBox *noiseGateCheck() const { return _noiseOn; }
    level::TuningDigitBox *noiseThresholdBox() const { return _noiseThreshold; }
    level::TuningDigitBox *noiseTimeBox() const { return _noiseTime; }
    QCheckBox *noiseSlaveCheck() const { return _noiseSlave; }

    // Opens the frequency-mix dialog over the window and returns it.
    ModalDialog *mixFrequency();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildBottomBar();
    void _changeTab(int index);
    void _rebuild();
    void _rebuildSource();
    void _rebuildVolume();
    void _rebuildNoise();
    // Sets the texts and accessible names in the current language.
    void _retranslate();

    int _tab = 0;
    std::array<CheckButton *, 3> _tabButtons{};
    ClickButton *_mixButton = nullptr;
    QLabel *_sourceLabel = nullptr;
    QLabel *_masterLabel = nullptr;
    std::array<RouteFragment *, 3> _fragments{};
    QStackedWidget *_tabs = nullptr;
    QComboBox *_source = nullptr;
    level::TuningDigitBox *_master = nullptr;
    QCheckBox *_noiseOn = nullptr;
    level::TuningDigitBox *_noiseThreshold = nullptr;
    level::TuningDigitBox *_noiseTime = nullptr;
    QCheckBox *_noiseSlave = nullptr;
};

} // namespace quorin
