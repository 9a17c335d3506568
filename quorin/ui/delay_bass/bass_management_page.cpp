/*
 * Builds the bass page and keeps its controls a mirror of the Bass store. Each control passes the
 * user's wish to a static function of Bass; the store's state comes back through _rebuild, which
 * is handed to a NotifierWatch on the same instance and sets every control anew. Titles take a
 * separate path: the labels and the group box start empty and _retranslate fills them, at the end
 * of construction and at each change of language. Both functions use the widgets made by the two
 * build functions, so those must have run first.
 */
#include "quorin/ui/delay_bass/bass_management_page.h"

#include "quorin/core/models/bass.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/controls/rounded_check_button.h"
#include "quorin/ui/shared/history_controls.h"
#include "quorin/ui/shared/notifier_watch.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace quorin {
namespace {

QLabel *whiteLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // Starting from the label's own font changes only the size and keeps family and weight.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

// A titled slider column of the lower half; `title` is its (still empty) title.
QWidget *sliderColumn(QLabel *&title, RichSlider *slider, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedWidth(400);
    // The title sits right above its slider; the pair is centred in the half.
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(6);
    layout->addStretch();
    // Assigned through the reference, so the caller's member points to the label and _retranslate
    // can fill it later.
    title = whiteLabel(QString(), 16, column);
    layout->addWidget(title);
    // percentSlider creates the slider without a parent; from here on the column owns and deletes
    // it.
    slider->setParent(column);
    layout->addWidget(slider);
    layout->addStretch();
    return column;
}

RichSlider *percentSlider(double value, std::function<void(double)> onChanged)
{
    // Only the start value is set; the defaults supply 0..100 in steps of 1, no decimals and the
    // percent labels.
    RichSlider::Options options;
    options.value = value;
    auto *slider = new RichSlider(options, std::move(onChanged));
    oneStepPerDrag(slider);
    return slider;
}

} // namespace

BassManagementPage::BassManagementPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // Both halves get the same stretch, so they share the height that the divider leaves.
    layout->addWidget(_buildUpperHalf(), 1);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #111317;"));
    layout->addWidget(divider);
    layout->addWidget(_buildLowerHalf(), 1);

    // Set up after both halves, because _rebuild dereferences the controls they create.
    auto *watch = new NotifierWatch(this, [this] { _rebuild(); });
    watch->watch(Bass::instance());
    _retranslate();
}

void BassManagementPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

// Leaves out the frequency buttons, which keep the labels given at construction, and the switch,
// which renews its own text on a language change.
void BassManagementPage::_retranslate()
{
    _title->setText(tr("低音管理"));
    _outputs->setText(tr("（SWL/SWR）"));
    _onlyFor->setText(tr("只针对SWL/SWR"));
    _frequencyBox->setTitle(tr("中心频点"));
    _boostTitle->setText(tr("低音增强幅度"));
    _elasticityTitle->setText(tr("低音弹性幅度"));
}

CheckButton *BassManagementPage::frequencyButton(int code) const
{
    // A code without a button yields nullptr, so callers have to test the result.
    return code >= 0 && code < static_cast<int>(_frequencies.size()) ? _frequencies[code] : nullptr;
}

QWidget *BassManagementPage::_buildUpperHalf()
{
    // The controls take their first state straight from the store, as the constructor does not
    // itself call _rebuild.
    const Bass &bass = Bass::instance();
    auto *half = new QWidget(this);
    auto *row = new QHBoxLayout(half);
    row->addStretch();

    // The three lines of the title block stay together, centred.
    auto *title = new QVBoxLayout;
    title->setSpacing(4);
    title->addStretch();
    _title = whiteLabel(QString(), 28, half);
    _outputs = whiteLabel(QString(), 12, half);
    _onlyFor = whiteLabel(QString(), 16, half);
    for (auto *line : {_title, _outputs, _onlyFor})
        title->addWidget(line);
    title->addStretch();
    row->addLayout(title);
    row->addStretch();

    // The switch shows the store's state; a press asks for the opposite.
    _switch = new RoundedCheckButton(
        bass.isOn(), 60, [](bool on) { Bass::turn(on); }, half);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    row->addStretch();

    auto *box = new QGroupBox(half);
    _frequencyBox = box;
    box->setFixedSize(200, 150);
    box->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    auto *grid = new QGridLayout(box);
    // One number serves as index into _frequencies and frequencyLabels and as the code sent to
    // Bass, so the order of the labels must match the store's codes. It also gives the place in
    // the two-column grid: code 3 goes to row 1, column 1.
    for (int code = 0; code < static_cast<int>(_frequencies.size()); ++code) {
        // A tap selects the button's code, also when it already is the selected one.
        auto *button = new CheckButton(
            frequencyLabels[code], [code](bool) { Bass::setCenterFrequency(code); },
            bass.centerFrequency() == code, true, box);
        button->setFixedWidth(80);
        button->setAccessibleName(frequencyLabels[code]);
        grid->addWidget(button, code / 2, code % 2);
        _frequencies[code] = button;
    }
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addStretch();
    return half;
}

QWidget *BassManagementPage::_buildLowerHalf()
{
    const Bass &bass = Bass::instance();
    auto *half = new QWidget(this);
    auto *row = new QHBoxLayout(half);
    row->addStretch();
    // The callback captures nothing and only writes to the store; the slider moves when _rebuild
    // hands the new value back.
    _boost = percentSlider(bass.boost(), [](double percent) { Bass::setBoost(percent); });
    row->addWidget(sliderColumn(_boostTitle, _boost, half));
    row->addStretch();
    _elasticity =
        percentSlider(bass.elasticity(), [](double percent) { Bass::setElasticity(percent); });
    row->addWidget(sliderColumn(_elasticityTitle, _elasticity, half));
    row->addStretch();
    return half;
}

void BassManagementPage::_rebuild()
{
    // None of these setters reports back to Bass.
    const Bass &bass = Bass::instance();
    // The notice does not say what changed, so the whole state is copied.
    _switch->setValue(bass.isOn());
    // At most one button ends up checked; a stored code without a button leaves all of them
    // unchecked.
    for (int code = 0; code < static_cast<int>(_frequencies.size()); ++code)
        _frequencies[code]->setChecked(bass.centerFrequency() == code);
    // During a drag this call is what moves the thumb, since the slider does not store the values
    // it reports.
    _boost->setValue(bass.boost());
    _elasticity->setValue(bass.elasticity());
}

} // namespace quorin
