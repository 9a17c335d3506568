#pragma once

#include "engine/event_loop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace bluetoothle {

// A broadcast stream: every listener receives every event, asynchronously
// (in a later turn of the event loop), in the order the events were added.
template<typename T>
class EventStream {
public:
    using OnData = std::function<void(const T &)>;
    using OnError = std::function<void(const std::string &)>;
    using Subscription = std::uint64_t;

    Subscription listen(OnData onData, OnError onError = {})
    {
        const Subscription id = _next++;
        (*_listeners)[id] = {std::move(onData), std::move(onError)};
        return id;
    }
    void cancel(Subscription id) { _listeners->erase(id); }

    void add(engine::EventLoop &loop, T event)
    {
        loop.post([listeners = _listeners, event = std::move(event)] {
            for (const auto &[id, listener] : Listeners(*listeners)) {
                if (listeners->contains(id) && listener.onData)
                    listener.onData(event);
            }
        });
    }
    void addError(engine::EventLoop &loop, std::string error)
    {
        loop.post([listeners = _listeners, error = std::move(error)] {
            for (const auto &[id, listener] : Listeners(*listeners)) {
                if (listeners->contains(id) && listener.onError)
                    listener.onError(error);
            }
        });
    }

private:
    struct Listener {
        OnData onData;
        OnError onError;
    };
    using Listeners = std::map<Subscription, Listener>;

    // Shared with the posted deliveries, which may outlive a cancelled
    // listener but never call it.
    std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
    Subscription _next = 1;
};

} // namespace bluetoothle
