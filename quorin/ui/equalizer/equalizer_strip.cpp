// The equalizer page's channel strip: the link, volume and reset buttons, and for each
// output its tile, volume, mute and solo toggle.

#include "quorin/core/models/mute.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/selection.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/level_digit_box.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorin {
namespace {

// A loudspeaker: white with sound waves, or dark and crossed out when muted.
QIcon speakerIcon(bool muted)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = muted ? QColor(60, 60, 60) : QColor(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Corner points on the 24 by 24 pixmap: a 4 by 6 box at the left whose right side flares from
    // y 9..15 at x = 7 to y 4..20 at x = 12. The waves or the cross take the space to its right.
    const QPointF body[] = {{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}};
    painter.drawPolygon(body, 6);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (muted) {
        painter.drawLine(QPointF(15, 9), QPointF(21, 15));
        painter.drawLine(QPointF(21, 9), QPointF(15, 15));
    } else {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at -60 * 16 and spanning 120 * 16, each arc runs from 60 degrees below the
        // horizontal to 60 above it, so it bulges to the right, reaching x = 17 here and x = 21 in
        // the next one.
        painter.drawArc(QRectF(9, 8, 8, 8), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7, 4, 14, 16), -60 * 16, 120 * 16);
    }
    return QIcon(pixmap);
}

void paintTile(QPushButton *tile, bool highlighted)
{
    // A new style sheet replaces the previous one whole, so both variants must spell out the
    // border and radius as well as the colours.
    tile->setStyleSheet(highlighted
                            ? QStringLiteral("QPushButton { background: #F5795E; color: white; "
                                             "border: none; border-radius: 4px; }")
                            : QStringLiteral("QPushButton { background: white; color: black; "
                                             "border: none; border-radius: 4px; }"));
}

} // namespace

// Creates the widgets and stores their pointers for the refresh methods, which use them unchecked,
// so this must run before any of those. Tile colours, mute icons and the link and solo states are
// left to those refreshes.
QWidget *EqualizerPage::_buildStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    _speakerIcons = {speakerIcon(false), speakerIcon(true)};
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    // The new check state is ignored: _toggleLink() takes no argument, and _refreshStrip() sets
    // the mark from the store.
    _link = new CheckButton(
        {}, [this](bool) { _toggleLink(); }, false, true, strip);
    buttons->addWidget(_link);
    // static_cast checks nothing at run time, so makeClickButton must keep returning a
    // QAbstractButton.
    _volumeButton = static_cast<QAbstractButton *>(makeClickButton(
        {}, [] {}, strip));
    buttons->addWidget(_volumeButton);
    _resetButton = static_cast<QAbstractButton *>(makeClickButton(
        {}, [this] { _openReset(); }, strip));
    buttons->addWidget(_resetButton);
    row->addLayout(buttons);
    // The channel indexes the page's 12-element arrays without a bounds check, so channelCount
    // must not exceed 12.
    for (int channel = 0; channel < channelCount; ++channel)
        row->addWidget(_buildPart(channel));
    row->addStretch();
    return strip;
}

// Fills slot `channel` of the tile, volume, mute and solo arrays. Those pointers do not own: the
// widgets belong to their Qt parents. The handlers capture the channel by value because they
// outlive this call.
QWidget *EqualizerPage::_buildPart(int channel)
{
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *tile = new QPushButton(channelNames[channel], part);
    tile->setAccessibleName(channelNames[channel]);
    tile->setFixedSize(70, 28);
    // Without a focus policy, clicking a tile leaves the keyboard focus where it was, for instance
    // in a volume box.
    tile->setFocusPolicy(Qt::NoFocus);
    connect(tile, &QPushButton::clicked, this, [this, channel] { _selectChannel(channel); });
    _tiles[channel] = tile;
    column->addWidget(tile, 0, Qt::AlignHCenter);

    _volumes[channel] = new gain::TuningDigitBox(
        Volume::instance().output(channel),
        [channel](double dB) { Volume::setOutput(channel, dB); }, part);
    column->addWidget(_volumes[channel]);

    auto *mute = new QPushButton(part);
    mute->setFlat(true);
    mute->setIconSize(QSize(24, 24));
    // The mute and the solo toggle share the tile's width: twelve parts leave the strip's
    // buttons room for their words in a window 1024 pixels wide.
    mute->setFixedWidth(32);
    mute->setFocusPolicy(Qt::NoFocus);
    // The state to invert is read from Mute at the moment of the click, not from the icon, so the
    // toggle is right even after a change made elsewhere.
    connect(mute, &QPushButton::clicked, this,
            [channel] { Mute::set({channel}, !Mute::instance().get(channel)); });
    _mutes[channel] = mute;
    // Beside the mute: lit while this output sounds alone, every other one muted.
    auto *solo = new CheckButton(
        {}, [channel](bool on) { Solo::set(channel, on); }, false, true, part);
    _solos[channel] = solo;
    auto *sound = new QHBoxLayout;
    sound->setSpacing(2);
    sound->addWidget(mute);
    sound->addWidget(solo);
    column->addLayout(sound);
    return part;
}

void EqualizerPage::_refreshStrip()
{
    const auto &store = DataCenter::instance();
    _link->setChecked(store.linkEnabled || DataCenter::isEqualizerLinked());
    // Holds two outputs while a pair is linked, so both tiles of the pair are highlighted.
    const auto targets = channels();
    for (int channel = 0; channel < channelCount; ++channel) {
        paintTile(_tiles[channel],
                  std::find(targets.begin(), targets.end(), channel) != targets.end());
    }
}

void EqualizerPage::_refreshVolumes()
{
    for (int channel = 0; channel < channelCount; ++channel)
        _volumes[channel]->setValue(Volume::instance().output(channel));
}

void EqualizerPage::_refreshMutes()
{
    for (int channel = 0; channel < channelCount; ++channel) {
        // The index follows the order set in _buildStrip(): 0 is the sounding icon, 1 the muted
        // one.
        _mutes[channel]->setIcon(_speakerIcons[Mute::instance().get(channel) ? 1 : 0]);
        _solos[channel]->setChecked(Solo::instance().get(channel));
    }
}

} // namespace quorin
