#include "quorin/core/models/device.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/models/bass.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/link_events.h"
#include "quorin/core/protocol/message/init_message.h"

#include <cstdio>
#include <ctime>
#include <tuple>

namespace quorin {

Device::Device()
{
    broadcast_receiver::BroadcastReceiver::instance().subscribe<int>(
        broadcast_receiver::topicConnection, [this](int value) { _handleConnection(value); });
    link_events::setListeners(
        [] { amplifierAnswered(); },
        [](std::int64_t total, std::int64_t received) { setInitProgress(total, received); });
    Effect::setRefresh([] { refresh(); });
}

void Device::_handleConnection(int value)
{
    switch (value) {
    case 0:
        _stopWaitingForAnswer();
        _imageArriving = false;
        ++_linkEnds;
        disconnect();
        break;
    case 1:
        _imageArriving = false;
        connect();
        break;
    case 2:
        _sendInit();
        break;
    case 3:
        init();
        break;
    default:
        break;
    }
}

void Device::_sendInit()
{
    _stopWaitingForAnswer();
    InitMessage().send();
    if (_attachment.engine() == nullptr && engine::Engine::hasCurrent())
        _attachment.attach(engine::Engine::current());
    _initRetry = _attachment.startTimer(initAnswerWait, [this] {
        _initRetry.reset();
        if (!DataCenter::instance().connected)
            return;
        engine::log("the amplifier did not answer the init command; sending it once more");
        InitMessage().send();
    });
}

void Device::_stopWaitingForAnswer()
{
    if (_initRetry)
        _attachment.cancelTimer(*_initRetry);
    _initRetry.reset();
}

void Device::amplifierAnswered()
{
    instance()._stopWaitingForAnswer();
}

void Device::connect()
{
    DataCenter::instance().connected = true;
    notify();
}

void Device::disconnect()
{
    auto &store = DataCenter::instance();
    store.connected = false;
    store.inited = false;
    instance()._workReplaced.notifyListeners();
    notify();
}

void Device::init()
{
    DataCenter::instance().inited = true;
    refresh();
}

void Device::requestImage()
{
    auto &store = DataCenter::instance();
    if (!store.connected)
        return;
    store.inited = false;
    store.initProgress = 0.0;
    auto &device = instance();
    device._imageArriving = false;
    device._sendInit();
    notify();
}

void Device::refresh()
{
    // The working parameters were replaced wholesale: no earlier step applies to them.
    instance()._workReplaced.notifyListeners();
    notify();
    Source::notify();
    Effect::notify();
    Volume::notify();
    Delay::notify();
    Mute::notify();
    Bass::notify();
    Phase::notify();
    Mix::notify();
    Equalizer::notify();
    CrossOver::notify();
    Noise::notify();
    // The frequency-mix controls watch only their own notifier; without this
    // they would keep showing values from before a load.
    FrequencyMix::notify();
}

void Device::setInitProgress(std::int64_t total, std::int64_t current)
{
    if (total <= 0)
        return;
    auto &device = instance();
    device._stopWaitingForAnswer();
    device._imageArriving = true;
    DataCenter::instance().initProgress = static_cast<double>(current) / static_cast<double>(total);
    notify();
    // The message center consumes a long frame as soon as all of its bytes
    // are there, so each image reaches its total exactly once, even when the
    // next frame arrived in the same notification.
    if (current >= total) {
        broadcast_receiver::BroadcastReceiver::instance().publish<int>(
            broadcast_receiver::topicInitFinished, 0);
    }
}

std::string Device::activationDate() const
{
    const auto &date = DataCenter::instance().activationDate;
    if (!date)
        return "0000-00-00";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
    return text;
}

bool Device::expired() const
{
    return expired(LocalDateTime::now());
}

LocalDateTime warrantyLimit(const LocalDateTime &activation)
{
    // t = y * 12 + m + 18 gives year t / 12 and month t % 12, where month 0
    // is December of the year before; std::mktime normalises that month and
    // day numbers beyond the end of a month.
    const long months = static_cast<long>(activation.year) * 12 + activation.month + 18;
    std::tm limit{};
    limit.tm_year = static_cast<int>(months / 12) - 1900;
    limit.tm_mon = static_cast<int>(months % 12) - 1;
    limit.tm_mday = activation.day + 1; // one day after the limit date
    limit.tm_isdst = -1;
    std::mktime(&limit);
    return {limit.tm_year + 1900, limit.tm_mon + 1, limit.tm_mday, 0, 0, 0};
}

bool Device::expired(const LocalDateTime &now) const
{
    const auto &date = DataCenter::instance().activationDate;
    if (!date)
        return false;
    const LocalDateTime limit = warrantyLimit(*date);
    const auto key = [](const LocalDateTime &time) {
        return std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second);
    };
    return key(now) > key(limit);
}

} // namespace quorin
