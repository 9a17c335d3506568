// The plugin with its Qt Bluetooth backend against the mocked BlueZ, seen
// from the module's side of the channels: the method calls and the event
// maps exactly as they travel on "bluetoothle/method" and
// "bluetoothle/message".

#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/qt_bluetooth/qt_bluetooth_backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>
#include <vector>

namespace {

using engine::Map;
using engine::Value;

constexpr const char *amplifierId = "C0:FF:EE:0A:E0:01";
constexpr const char *service = "0000ae00-0000-1000-8000-00805f9b34fb";
constexpr const char *writeCharacteristic = "0000ae01-0000-1000-8000-00805f9b34fb";
constexpr const char *indicateCharacteristic = "0000ae02-0000-1000-8000-00805f9b34fb";

// Both ends share one messenger: the plugin is registered on the engine, and the test's own
// channels talk to it by name. Everything runs on this thread, so answers and events arrive only
// while a helper is running the Qt loop.
class PluginChannelsTest : public QObject {
    Q_OBJECT

private:
    // Runs the loop until an event map satisfies `match` or 10 s passed.
    const Value *waitForEvent(const std::function<bool(const Value &)> &match)
    {
        QDeadlineTimer deadline(10000);
        // Starts at 0 in each call, so events that arrived earlier, for instance while call() was
        // waiting for its answer, are found too. Within one call no event is looked at twice.
        std::size_t looked = 0;
        while (!deadline.hasExpired()) {
            for (; looked < _events.size(); ++looked) {
                // The pointer leads into _events and is good only until the loop runs again, since
                // another event may make the vector reallocate. Use it before the next call() or
                // waitForEvent().
                if (match(_events[looked]))
                    return &_events[looked];
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return nullptr;
    }

    // Makes the asynchronous method call look synchronous by running the loop until the answer
    // comes. Events that arrive meanwhile are collected in _events.
    engine::codec::MethodResult call(const std::string &method, const Value &arguments = Value())
    {
        std::optional<engine::codec::MethodResult> result;
        _methods->invokeMethod(method, arguments,
                               [&result](const auto &answer) { result = answer; });
        QDeadlineTimer deadline(10000);
        while (!result && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Without an answer after 10 s the caller gets a default-constructed result.
        return result.value_or(engine::codec::MethodResult{});
    }

    // False for a missing key or a value of another type, so it can be used as a filter on events
    // of all shapes.
    static bool hasText(const Value &map, const char *key, const std::string &text)
    {
        const auto *entry = map.find(key);
        return entry != nullptr && entry->is<std::string>() && *entry->get<std::string>() == text;
    }

    // Declared first and so destroyed last: the engine and the backend are both built on this
    // loop.
    engine::QtEventLoop _loop;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<bluetoothle_plugin::BluetoothlePlugin> _plugin;
    std::unique_ptr<engine::MethodChannel> _methods;
    std::unique_ptr<engine::MessageChannel> _messages;
    // Every event since the start, never cleared.
    std::vector<Value> _events;

private slots:
    void initTestCase()
    {
        engine::setLogSink([](std::string_view) {});
        _engine = std::make_unique<engine::Engine>(_loop);
        _plugin = std::make_unique<bluetoothle_plugin::BluetoothlePlugin>(
            _engine->registrarForPlugin("BluetoothlePlugin"),
            std::make_unique<bluetoothle_plugin::QtBluetoothBackend>(_loop));
        _methods =
            std::make_unique<engine::MethodChannel>(_engine->messenger(), "bluetoothle/method");
        _messages =
            std::make_unique<engine::MessageChannel>(_engine->messenger(), "bluetoothle/message");
        // Set before the first method call, so no event can be missed.
        _messages->setMessageHandler([this](const Value &event) { _events.push_back(event); });
    }

    void cleanupTestCase()
    {
        // Needs the plugin and the engine alive, so it comes before the reset. It leaves the
        // mocked amplifier without a link even when the test stopped halfway.
        call("disconnect", Map{{"deviceId", amplifierId}});
        _plugin.reset();
        engine::setLogSink({});
    }

    // One long scenario, because each step needs the state the previous one left: a link before
    // discovery, and enabled indications before the write whose answer they carry.
    void scanConnectIndicateWrite()
    {
        const auto available = call("isAvailable");
        QVERIFY(available.success);
        QCOMPARE(available.result, Value(true));

        QVERIFY(call("startScan").success);
        const Value *scan = waitForEvent([](const Value &event) {
            return hasText(event, "type", "ScanResult") && hasText(event, "deviceId", amplifierId);
        });
        QVERIFY(scan != nullptr);
        QVERIFY(scan->find("name")->is<std::string>());
        QVERIFY(scan->find("manufacturerData")->is<engine::Bytes>());
        QVERIFY(scan->find("rssi")->is<std::int64_t>());
        QVERIFY(call("stopScan").success);

        QVERIFY(call("connect", Map{{"deviceId", amplifierId}}).success);
        // Compares the whole map, so an extra or missing key fails as well as a wrong value.
        QVERIFY(waitForEvent([](const Value &event) {
            return event == Value(Map{{"type", "ConnectionState"},
                                      {"deviceId", amplifierId},
                                      {"state", "connected"}});
        }));

        QVERIFY(call("discoverServices", Map{{"deviceId", amplifierId}}).success);
        // This event is recognised by its ServiceState key, not by a type entry like the scan and
        // notifiable events.
        const Value *services = waitForEvent(
            [](const Value &event) { return hasText(event, "ServiceState", "discovered"); });
        QVERIFY(services != nullptr);
        QVERIFY(hasText(*services, "deviceId", amplifierId));
        const auto *list = services->find("services")->get<engine::List>();
        QVERIFY(list != nullptr);
        QVERIFY(std::find(list->begin(), list->end(), Value(service)) != list->end());

        QVERIFY(call("setNotifiable", Map{{"deviceId", amplifierId},
                                          {"service", service},
                                          {"characteristic", indicateCharacteristic},
                                          {"bleInputProperty", "indication"}})
                    .success);
        // The answer to setNotifiable only says that the request was accepted; the write has to
        // wait for this event, or the amplifier's reply could be lost.
        QVERIFY(waitForEvent([](const Value &event) {
            return hasText(event, "type", "Notifiable") &&
                   hasText(event, "characteristic", indicateCharacteristic) &&
                   hasText(event, "state", "ready");
        }));

        // The init command of 2024-03-05 14:07:09; the simulated amplifier
        // answers with an acknowledgement frame (0xEF ...).
        const engine::Bytes init{0xEE, 0xF7, 0x08, 0x06, 0x07, 0xE8,
                                 0x03, 0x05, 0x0E, 0x07, 0x09, 0x1B};
        QVERIFY(call("writeValue", Map{{"deviceId", amplifierId},
                                       {"service", service},
                                       {"characteristic", writeCharacteristic},
                                       {"value", init},
                                       {"bleOutputProperty", "withoutResponse"}})
                    .success);
        // find() gives a pointer, so the first event that has the key matches.
        const Value *value =
            waitForEvent([](const Value &event) { return event.find("characteristicValue"); });
        QVERIFY(value != nullptr);
        QVERIFY(hasText(*value, "deviceId", amplifierId));
        const Value &payload = *value->find("characteristicValue");
        QVERIFY(hasText(payload, "characteristic", indicateCharacteristic));
        // The value is sent as Bytes but comes back as a list of integers, unlike manufacturerData
        // in the scan result, which is Bytes.
        const auto *bytes = payload.find("value")->get<engine::List>();
        QVERIFY(bytes != nullptr && !bytes->empty());
        QCOMPARE((*bytes)[0], Value(0xEF));

        // Only the device id is given. The plugin must answer with an error code instead of
        // leaving the call open.
        const auto refused = call("writeValue", Map{{"deviceId", amplifierId}});
        QVERIFY(!refused.success);
        QCOMPARE(refused.errorCode, std::string("bad-arguments"));
    }
};

} // namespace

// Provides the QCoreApplication that the loops above need, without a display.
QTEST_GUILESS_MAIN(PluginChannelsTest)
#include "plugin_channels_test.moc"
