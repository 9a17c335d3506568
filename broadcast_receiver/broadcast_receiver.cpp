/*
 * Keeps the one process-wide registry, removes topics from it and logs what a throwing handler
 * reported.
 */
#include "broadcast_receiver/broadcast_receiver.h"

#include "engine/log.h"

namespace broadcast_receiver {

BroadcastReceiver &BroadcastReceiver::instance()
{
    static BroadcastReceiver receiver;
    return receiver;
}

void BroadcastReceiver::unsubscribe(const std::string &topic)
{
    // A running publish holds its own reference to the handler list.
    _topics.erase(topic);
}

void BroadcastReceiver::_reportHandlerError(const std::string &topic, const std::string &error)
{
    engine::log("Error Occured while executing handler for topic " + topic);
    engine::log(error);
}

} // namespace broadcast_receiver
