/*
 * Turns a backend's callbacks into plain lists that a test can poll and compare after the fact.
 * The constructor installs one callback per event type, and each appends to its own list in order
 * of arrival. A log sink does the same for log lines and echoes them to standard output. Calls
 * made through the request wrapper set a flag that the callbacks read, which shows whether a
 * backend reports events before its method has returned.
 */
#pragma once

#include "engine/log.h"
#include "plugins/bluetoothle_plugin/backend.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bluetoothle_plugin {

// Records what a backend reports, and every log line, for the tests. Requests
// go through request(), which notes any event fired from inside the call.
class BackendRecorder {
public:
    struct ScanResult {
        std::string name;
        std::string deviceId;
        Bytes manufacturerData;
        std::int64_t rssi = 0;
    };
    // Serves two lists: for connection states the subject stays empty, for notifiable events it
    // holds the characteristic.
    struct Flag {
        std::string deviceId;
        std::string subject;
        bool value = false;
    };
    struct Value {
        std::string deviceId;
        std::string characteristic;
        Bytes bytes;
    };

    // The sink and the callbacks capture `this`, so the recorder has to stay at one address while
    // the backend can still fire.
    explicit BackendRecorder(Backend &backend)
        : _logSink([this](std::string_view line) {
            logLines.emplace_back(line);
            // A string_view need not end in NUL, hence the explicit length.
            std::fprintf(stdout, "%.*s\n", int(line.size()), line.data());
        })
    {
        BackendEvents events;
        events.scanResult = [this](const std::string &name, const std::string &deviceId,
                                   const Bytes &manufacturerData, std::int64_t rssi) {
            _event();
            scanResults.push_back({name, deviceId, manufacturerData, rssi});
        };
        events.connectionState = [this](const std::string &deviceId, bool connected) {
            _event();
            connectionStates.push_back({deviceId, {}, connected});
        };
        events.servicesDiscovered = [this](const std::string &deviceId,
                                           const std::vector<std::string> &services) {
            _event();
            servicesDiscovered.emplace_back(deviceId, services);
        };
        events.notifiable = [this](const std::string &deviceId, const std::string &characteristic,
                                   bool ready) {
            _event();
            notifiable.push_back({deviceId, characteristic, ready});
        };
        events.characteristicValue = [this](const std::string &deviceId,
                                            const std::string &characteristic, const Bytes &value) {
            _event();
            values.push_back({deviceId, characteristic, value});
        };
        events.mtuChanged = [this](const std::string &deviceId, std::int64_t mtu) {
            _event();
            mtus.emplace_back(deviceId, mtu);
        };
        backend.setEvents(std::move(events));
    }

    // The callable must return a value, as its answer is stored while the flag is cleared; a call
    // without a result returns a dummy such as 0.
    template<typename Request>
    auto request(Request &&call)
    {
        _inRequest = true;
        auto answer = call();
        _inRequest = false;
        return answer;
    }

    bool logged(std::string_view part) const
    {
        for (const std::string &line : logLines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<ScanResult> scanResults;
    std::vector<Flag> connectionStates;
    std::vector<std::pair<std::string, std::vector<std::string>>> servicesDiscovered;
    std::vector<Flag> notifiable;
    std::vector<Value> values;
    std::vector<std::pair<std::string, std::int64_t>> mtus;
    std::vector<std::string> logLines;
    // Events that fired while a request method was still running.
    int eventsInsideRequests = 0;

private:
    // Called first in each backend callback, so a new callback needs it too or its events escape
    // the count.
    void _event()
    {
        if (_inRequest)
            ++eventsInsideRequests;
    }

    // Declared after logLines, so that list exists before the sink can write to it and is
    // destroyed after the sink.
    engine::ScopedLogSink _logSink;
    bool _inRequest = false;
};

} // namespace bluetoothle_plugin
