#pragma once

#include "engine/engine.h"
#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorin {

// The connection with the amplifier: follows "lumen-topic-connection",
// keeps the connection flags of the store, sends the init command when the
// data channel is ready and reports the progress of the parameter image.
//
// A reply can be lost on the way (a corrupted frame fails its checksum), and
// nobody may wait for it forever: when the amplifier says nothing at all
// within `initAnswerWait` of the init command, the command goes out once
// more; and a parameter image that arrives is proof that the amplifier
// accepted the login, whether or not its confirmation came through
// (`imageArriving`).
class Device : public Notifier<Device> {
public:
    static constexpr engine::Milliseconds initAnswerWait{2000};

    static void connect();
    // Also tells that the working parameters were replaced (workReplaced).
    static void disconnect();
    static void init();
    // Asks the connected amplifier for its parameter image again (the init command, as after
    // connecting): the store counts as not loaded until the image has arrived.
    static void requestImage();
    // After the working parameters were replaced wholesale: tells so
    // (workReplaced), then notifies the device and every parameter notifier,
    // so that all views rebuild from the store.
    static void refresh();
    // Notified when the working parameters were replaced wholesale (a refresh
    // or a disconnect), before the device and parameter notifiers: no earlier
    // edit applies to them any more, so the edit history clears itself here.
    static ChangeNotifier &workReplaced() { return instance()._workReplaced; }
    // Bytes of the parameter image received so far out of `total`.
    // Publishes "lumen-topic-init-finished" when `current` reaches `total`.
    static void setInitProgress(std::int64_t total, std::int64_t current);
    // The amplifier answered the init command or the login: with its
    // identity or a status reply.
    static void amplifierAnswered();
    // Whether bytes of the parameter image have arrived on this link.
    static bool imageArriving() { return instance()._imageArriving; }
    // How often the plugin reported the link down (a failed connection
    // attempt included): views tell a new loss from an old one by it.
    static std::uint64_t linkEnds() { return instance()._linkEnds; }

    // "yyyy-mm-dd", or "0000-00-00" without an activation date.
    std::string activationDate() const;
    // Whether the 18-month warranty from the activation date is over.
    bool expired() const;
    bool expired(const LocalDateTime &now) const;

private:
    friend class Notifier<Device>;
    Device();
    void _handleConnection(int value);
    void _sendInit();
    void _stopWaitingForAnswer();

    engine::EngineAttachment _attachment{[this] { _initRetry.reset(); }};
    std::optional<engine::TimerId> _initRetry;
    bool _imageArriving = false;
    std::uint64_t _linkEnds = 0;
    ChangeNotifier _workReplaced;
};

// The end of the warranty: 18 months after the activation date at 00:00,
// normalised as a calendar date, plus one day.
LocalDateTime warrantyLimit(const LocalDateTime &activation);

} // namespace quorin
