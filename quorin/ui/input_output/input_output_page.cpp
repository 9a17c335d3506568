/*
 * Builds a page of three strips: tab buttons, mix button and source list above, a stack of routing
 * views in the middle, master volume and noise gate below. Controls write through static setters
 * of the models; watches on Source, Volume and Noise run the _rebuild functions, which read the
 * values back into the controls. _tab ties the parts together, since it picks the tab button, the
 * routing view and the noise gate. Both bars must exist before _retranslate and _rebuild run,
 * because these use the control pointers unchecked. mixFrequency sets up a dialog with the same
 * loop for FrequencyMix.
 */
#include "quorin/ui/input_output/input_output_page.h"

#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/level_digit_box.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/controls/rounded_check_button.h"
#include "quorin/ui/input_output/route_fragment.h"
#include "quorin/ui/shared/history_controls.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace quorin {

namespace {

// The position of a name is the source code it stands for: code 3 is 光纤. Reordering the list would
// change what a choice sends to Source::set. The macro only marks the texts for translation;
// translated looks them up at run time.
constexpr std::array<const char *, 8> sourceNames{
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "高电平"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "合频"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "低电平"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "光纤"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "同轴"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "WiFi配对"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "WiFi网络"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "WiFi直连")};
// Same order as _fragments and the values of _tab, so entry 1 names the low-level view.
constexpr std::array<const char *, 3> tabNames{
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "高电平路由"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "低电平路由"),
    QT_TRANSLATE_NOOP("quorin::InputOutputPage", "数字路由")};

QString translated(const char *source)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP lists above; under another one the
    // lookup finds nothing and gives the source text back.
    return QCoreApplication::translate("quorin::InputOutputPage", source);
}

// Runs `retranslate` whenever the language of `widget` changes, for the parts of a widget
// built here (the frequency-mix dialog) whose own class does not know their texts.
class LanguageFollower : public QObject {
public:
    // Being a child of the widget, the follower is deleted with it and needs no owner of its own.
    LanguageFollower(QWidget *widget, std::function<void()> retranslate)
        : QObject(widget)
        , _retranslate(std::move(retranslate))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            _retranslate();
        // The base filter returns false, so the widget still gets the event.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _retranslate;
};

QLabel *whiteText(const QString &text, int fontSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px;").arg(fontSize));
    return label;
}

// White text beside the style's own box and tick (dark on white, as the
// delay page's link boxes): a style sheet colour would paint the tick white
// too, on the white box.
QCheckBox *whiteCheck(const QString &text, QWidget *parent)
{
    auto *check = new QCheckBox(text, parent);
    QFont font = check->font();
    font.setPixelSize(15);
    check->setFont(font);
    QPalette colors = check->palette();
    // The disabled group is left out, so a disabled box keeps the style's own text colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        colors.setColor(group, QPalette::WindowText, Qt::white);
    check->setPalette(colors);
    return check;
}

level::TuningDigitBox *levelBox(double min, double max, double value,
                                std::function<void(double)> onChanged, const QString &unit,
                                QWidget *parent)
{
    auto *box =
        new level::TuningDigitBox(min, max, value, 1, 0, std::move(onChanged), unit, parent);
    box->setFixedWidth(100);
    return box;
}

} // namespace

InputOutputPage::InputOutputPage(QWidget *parent)
    : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    page->addWidget(_buildTopBar());

    // The routing view of the current tab.
    _tabs = new QStackedWidget(this);
    _fragments = {new HighLevelRouteFragment(_tabs), new LowLevelRouteFragment(_tabs),
                  new DigitRouteFragment(_tabs)};
    // The stack takes the views in this order, which makes a view's index in it equal to _tab.
    for (auto *fragment : _fragments)
        _tabs->addWidget(fragment);
    _tabs->setCurrentIndex(_tab);
    page->addWidget(_tabs, 1);

    page->addWidget(_buildBottomBar());

    (new NotifierWatch(this, [this] { _rebuildSource(); }))->watch(Source::instance());
    (new NotifierWatch(this, [this] { _rebuildVolume(); }))->watch(Volume::instance());
    (new NotifierWatch(this, [this] { _rebuildNoise(); }))->watch(Noise::instance());
    // The labels and list entries were created with empty text; this call gives them their first
    // one.
    _retranslate();
    _rebuild();
}

// The top bar: the tab buttons in the middle, the frequency mix and the source on the right.
QWidget *InputOutputPage::_buildTopBar()
{
    auto *top = new QWidget(this);
    top->setFixedHeight(60);
    auto *topRow = new QHBoxLayout(top);
    // Equal stretches centre the tabs in the space left of the mix button, not in the whole bar.
    topRow->addStretch(1);
    for (int tab = 0; tab < 3; ++tab) {
        // tab is captured by value, so each button keeps its own number. The bool is ignored:
        // _rebuild sets the three checked states again from _tab.
        auto *button = new CheckButton(
            QString(), [this, tab](bool) { _changeTab(tab); }, tab == _tab, true, top);
        _tabButtons.at(tab) = button;
        topRow->addWidget(button);
    }
    topRow->addStretch(1);
    _mixButton = new ClickButton(
        QString(), [this] { mixFrequency(); }, top);
    topRow->addWidget(_mixButton);
    topRow->addSpacing(10);
    _sourceLabel = whiteText(QString(), 15, top);
    topRow->addWidget(_sourceLabel);
    topRow->addSpacing(2);
    _source = new QComboBox(top);
    styleDropDown(_source);
    // Names of another language may be longer: the box follows them.
    _source->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entries get their names from _retranslate.
    for (std::size_t code = 0; code < sourceNames.size(); ++code)
        _source->addItem(QString(), static_cast<int>(code));
    // activated comes only from a choice by the user, not from setCurrentIndex, so _rebuildSource
    // can move the selection without writing the source back.
    connect(_source, &QComboBox::activated, this, [this](int index) {
        // Only the entries put in above carry a code; anything else is refused.
        bool ok = false;
        // toInt gives 0 for an entry without data, which is itself a valid code; ok tells the two
        // apart.
        const int code = _source->itemData(index).toInt(&ok);
        if (ok && code >= 0 && code < static_cast<int>(sourceNames.size()))
            Source::set(code);
    });
    topRow->addWidget(_source);
    return top;
}

// The bottom bar: master volume on the left half, the noise gate on the right half.
QWidget *InputOutputPage::_buildBottomBar()
{
    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(80);
    auto *bottomRow = new QHBoxLayout(bottom);
    auto *volumeHalf = new QHBoxLayout;
    volumeHalf->addStretch(1);
    _masterLabel = whiteText(QString(), 15, bottom);
    volumeHalf->addWidget(_masterLabel);
    _master = levelBox(
        ranges::masterVolume.minimum, ranges::masterVolume.maximum,
        static_cast<double>(DataCenter::instance().masterVolume),
        [](double dB) { Volume::setMaster(dB); }, QStringLiteral("dB"), bottom);
    volumeHalf->addWidget(_master);
    volumeHalf->addStretch(1);
    bottomRow->addLayout(volumeHalf, 1);

    auto *noiseHalf = new QHBoxLayout;
    _noiseOn = whiteCheck(QString(), bottom);
    // clicked is not emitted by setChecked, so _rebuildNoise can update the box without another
    // write to the model. _tab is read at the time of the click, which lets one box serve the
    // three gates.
    connect(_noiseOn, &QCheckBox::clicked, this,
            [this](bool checked) { Noise::setOn(_tab, checked ? 1 : 0); });
    _noiseThreshold = levelBox(
        ranges::gateThreshold.minimum, ranges::gateThreshold.maximum, Noise::instance().value(_tab),
        [this](double dB) { Noise::setValue(_tab, dB); }, QStringLiteral("dB"), bottom);
    _noiseTime = levelBox(
        ranges::gateTime.minimum, ranges::gateTime.maximum, Noise::instance().time(_tab),
        [this](double seconds) { Noise::setTime(_tab, seconds); }, QStringLiteral("s"), bottom);
    _noiseSlave = whiteCheck(QString(), bottom);
    // The flag takes no tab number: it is shared by the three tabs.
    connect(_noiseSlave, &QCheckBox::clicked, this, [](bool checked) { Noise::setSlave(checked); });
    noiseHalf->addStretch(1);
    for (QWidget *part :
         {static_cast<QWidget *>(_noiseOn), static_cast<QWidget *>(_noiseThreshold),
          static_cast<QWidget *>(_noiseTime), static_cast<QWidget *>(_noiseSlave)}) {
        noiseHalf->addWidget(part);
        noiseHalf->addStretch(1);
    }
    bottomRow->addLayout(noiseHalf, 1);
    return bottom;
}

InputOutputPage::~InputOutputPage() = default;

void InputOutputPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void InputOutputPage::_retranslate()
{
    for (std::size_t tab = 0; tab < _tabButtons.size(); ++tab) {
        _tabButtons.at(tab)->setText(translated(tabNames.at(tab)));
        _tabButtons.at(tab)->setAccessibleName(_tabButtons.at(tab)->text());
    }
    _mixButton->setText(tr("混频"));
    _mixButton->setAccessibleName(_mixButton->text());
    _sourceLabel->setText(tr("输入"));
    _source->setAccessibleName(tr("输入"));
    // Renaming the entries keeps the one shown.
    for (std::size_t code = 0; code < sourceNames.size(); ++code)
        _source->setItemText(static_cast<int>(code), translated(sourceNames.at(code)));
    _masterLabel->setText(tr("总音量"));
    _master->setAccessibleName(tr("总音量"));
    _noiseOn->setText(tr("噪声门"));
    _noiseThreshold->setAccessibleName(tr("噪声门阈值"));
    _noiseTime->setAccessibleName(tr("噪声门时间"));
    _noiseSlave->setText(tr("从模式"));
}

void InputOutputPage::_changeTab(int index)
{
    // An index outside 0 to 2 is ignored, leaving the page as it was.
    if (index < 0 || index >= static_cast<int>(_fragments.size()))
        return;
    // Set before _rebuild, which reads _tab to check a button and to pick the gate whose values
    // are shown.
    _tab = index;
    _tabs->setCurrentIndex(index);
    _rebuild();
}

// Refreshes the controls of both bars; the routing view is not touched here.
void InputOutputPage::_rebuild()
{
    for (int tab = 0; tab < static_cast<int>(_tabButtons.size()); ++tab)
        _tabButtons.at(tab)->setChecked(tab == _tab);
    _rebuildSource();
    _rebuildVolume();
    _rebuildNoise();
}

void InputOutputPage::_rebuildSource()
{
    // The range check runs on the 64-bit code before the cast: 4294967296 cut to 32 bits would
    // become 0 and show the first entry.
    const std::int64_t code = DataCenter::instance().source;
    // A code the list does not know shows no entry until the user picks one.
    _source->setCurrentIndex(code >= 0 && code < static_cast<std::int64_t>(sourceNames.size())
                                 ? static_cast<int>(code)
                                 : -1);
}

void InputOutputPage::_rebuildVolume()
{
    _master->setValue(static_cast<double>(DataCenter::instance().masterVolume));
}

void InputOutputPage::_rebuildNoise()
{
    const auto &noise = Noise::instance();
    _noiseOn->setChecked(noise.isOn(_tab));
    _noiseThreshold->setValue(noise.value(_tab));
    _noiseTime->setValue(noise.time(_tab));
    // Read from the store without _tab, so a tab change leaves it as it is.
    _noiseSlave->setChecked(DataCenter::instance().noiseSlave);
}

// Builds a new dialog on each call, with the current FrequencyMix values in its controls. The
// controls write straight to the model through their callbacks, with no apply step.
ModalDialog *InputOutputPage::mixFrequency()
{
    auto *dialog = new ModalDialog(ModalDialog::hostOf(this), QSize(332, 420), true);
    auto *title = dialog->addTitle(tr("混频"));
    auto *content = dialog->content();
    const auto &mix = FrequencyMix::instance();
    auto *onOff = new RoundedCheckButton(
        mix.isOn(), 60, [](bool on) { FrequencyMix::turn(on); }, dialog->panel());
    // The switch names itself by its state ("开" or "关"); what it switches is its description.
    onOff->setAccessibleDescription(tr("混频开关"));
    // The slider names are channel labels that are not translated, so only the title and the
    // switch need setting again.
    new LanguageFollower(dialog, [title, onOff] {
        title->setText(tr("混频"));
        onOff->setAccessibleDescription(tr("混频开关"));
    });
    content->addWidget(onOff, 0, Qt::AlignHCenter);

    // Adds a caption and a slider and hands the slider back for the watch below. Capturing by
    // reference is enough because this helper runs only inside this call.
    const auto slider = [&](const QString &name, double value, std::function<void(double)> set) {
        content->addWidget(whiteText(name, 20, dialog->panel()), 0, Qt::AlignHCenter);
        RichSlider::Options options;
        options.value = value;
        auto *control = new RichSlider(options, std::move(set), dialog->panel());
        control->setAccessibleName(name);
        oneStepPerDrag(control);
        content->addWidget(control);
        return control;
    };
    auto *front = slider(QStringLiteral("FL/FR"), mix.front(),
                         [](double percent) { FrequencyMix::setFront(percent); });
    auto *rear = slider(QStringLiteral("RL/RR"), mix.rear(),
                        [](double percent) { FrequencyMix::setRear(percent); });
    content->addStretch(1);

    (new NotifierWatch(dialog, [onOff, front, rear] {
        // This callback outlives the call, so it holds the control pointers by value and asks for
        // the model again. It covers changes made elsewhere while the dialog is open.
        const auto &mix = FrequencyMix::instance();
        onOff->setValue(mix.isOn());
        front->setValue(mix.front());
        rear->setValue(mix.rear());
    }))->watch(FrequencyMix::instance());
    dialog->open();
    return dialog;
}

} // namespace quorin
