#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace broadcast_receiver {

// Topics of the module. Every topic carries one signed integer.
inline constexpr const char *topicConnection = "lumen-topic-connection";
inline constexpr const char *topicAuthenticate = "lumen-topic-authenticate";
inline constexpr const char *topicInitStarted = "lumen-topic-init-started";
inline constexpr const char *topicInitFinished = "lumen-topic-init-finished";
inline constexpr const char *topicImport = "lumen-topic-import";
inline constexpr const char *topicDataUpdated = "lumen-topic-data-updated";

// Raised to a subscriber whose handler type differs from the topic's.
class TypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raised to a publisher whose value type differs from the topic's.
class FormatError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Process-wide publish/subscribe registry keyed by topic name. Delivery is
// synchronous and in subscription order; a throwing handler is logged and
// does not stop the others. Handlers may subscribe or unsubscribe topics
// while a publish is running: a topic unsubscribed during its own delivery
// reaches none of its remaining handlers.
class BroadcastReceiver {
public:
    static BroadcastReceiver &instance();

    template<typename T>
    void subscribe(const std::string &topic, std::function<void(T)> handler);

    template<typename T>
    void publish(const std::string &topic, T value);

    // Removes the topic with all of its handlers, whoever subscribed them.
    void unsubscribe(const std::string &topic);

private:
    struct HandlerListBase {
        virtual ~HandlerListBase() = default;
    };
    template<typename T>
    struct HandlerList : HandlerListBase {
        std::vector<std::function<void(T)>> handlers;
    };

    BroadcastReceiver() = default;
    static void _reportHandlerError(const std::string &topic, const std::string &error);

    std::map<std::string, std::shared_ptr<HandlerListBase>> _topics;
};

template<typename T>
void BroadcastReceiver::subscribe(const std::string &topic, std::function<void(T)> handler)
{
    auto &entry = _topics[topic];
    if (!entry)
        entry = std::make_shared<HandlerList<T>>();
    auto *list = dynamic_cast<HandlerList<T> *>(entry.get());
    if (list == nullptr)
        throw TypeError("Subscriber type does not match the handlers of topic " + topic);
    list->handlers.push_back(std::move(handler));
}

template<typename T>
void BroadcastReceiver::publish(const std::string &topic, T value)
{
    const auto found = _topics.find(topic);
    if (found == _topics.end())
        return;
    const std::shared_ptr<HandlerListBase> entry = found->second;
    auto *list = dynamic_cast<HandlerList<T> *>(entry.get());
    if (list == nullptr)
        throw FormatError("Type mismatch between Publisher Arguments and what Subscriber Expects");

    // Handlers added during this delivery wait for the next publish.
    const std::size_t count = list->handlers.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto current = _topics.find(topic);
        if (current == _topics.end() || current->second != entry)
            return;
        const auto handler = list->handlers[i];
        try {
            handler(value);
        } catch (const std::exception &error) {
            _reportHandlerError(topic, error.what());
        } catch (...) {
            _reportHandlerError(topic, "unknown error");
        }
    }
}

} // namespace broadcast_receiver
