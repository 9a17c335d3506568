// The Qt Bluetooth backend against BlueZ mocked on a private D-Bus
// (bluez_amplifier_mock.py): DBUS_SYSTEM_BUS_ADDRESS names that bus and
// NORVANE_BLUEZ_MOCK_DIR its state directory.

#include "backend_recorder.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/qt_bluetooth/qt_bluetooth_backend.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace bluetoothle_plugin;

namespace {

// The amplifier as the mock advertises it.
constexpr const char *amplifierId = "C0:FF:EE:0A:E0:01";
// Name, manufacturer data and signal strength must equal what the mock advertises; change them on
// both sides together.
constexpr const char *amplifierName = "Norvane DSP-12";
const Bytes amplifierManufacturerData{0x4E, 0x56, 0x12, 0x01};
constexpr std::int64_t amplifierRssi = -52;
// BlueZ forms a device's object path from its adapter and its address, with underscores for the
// colons, so this has to change along with amplifierId.
constexpr const char *amplifierPath = "/org/bluez/hci0/dev_C0_FF_EE_0A_E0_01";
constexpr const char *indicatePath = "/org/bluez/hci0/dev_C0_FF_EE_0A_E0_01/service0010/char0013";

// In milliseconds, and an upper limit only: the waits end as soon as their condition holds.
constexpr int eventTimeout = 5000;

// Init command of 2024-03-05 14:07:09.
const Bytes initFrame{0xEE, 0xF7, 0x08, 0x06, 0x07, 0xE8, 0x03, 0x05, 0x0E, 0x07, 0x09, 0x1B};

QString mockFile(const char *name)
{
    return qEnvironmentVariable("NORVANE_BLUEZ_MOCK_DIR") + "/" + name;
}

// The hex lines of one of the mock's logs, concatenated.
QByteArray mockLog(const char *name)
{
    // A log that can't be opened reads as empty, so a mock that hasn't written anything yet counts
    // as length 0. Lines are joined without a separator: ef01 and 02 become ef0102.
    QFile file(mockFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().replace('\n', "");
}

// The control interface that the mock adds to its objects, on the same bus the backend uses, so
// changes made here reach the backend as D-Bus signals.
QDBusInterface mockControl(const char *path)
{
    return QDBusInterface("org.bluez", path, "org.freedesktop.DBus.Mock",
                          QDBusConnection::systemBus());
}

// Sets the device's link as BlueZ would report it, with the signal.
bool setAmplifierLink(bool connected)
{
    // Both properties change together: a link that is up has its services resolved, one that is
    // down has not.
    QVariantMap properties{{"Connected", connected}, {"ServicesResolved", connected}};
    const QDBusMessage reply =
        mockControl(amplifierPath).call("UpdateProperties", "org.bluez.Device1", properties);
    // The call blocks until the mock answers; a D-Bus error, such as no mock on the bus, gives
    // false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Frames are compared as hex text so that a failed QCOMPARE prints readable bytes.
std::string hexOf(const Bytes &bytes)
{
    return engine::toHex(bytes);
}

} // namespace

// Each test gets a new loop, backend and recorder, but the mock lives on between them, so init()
// has to put its state back. Requests answer at once with an error text or with nullopt for
// accepted; the outcome comes later as an event, which the tests wait for.
class QtBluetoothBackendMockTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isAvailable();
    void scanFindsTheAmplifier();
    void amplifierRoundTrip();
    void linkLostReportsDisconnected();
    void unknownDeviceFailsToConnect();
    void notifiableFailures_data();
    void notifiableFailures();
    void refusedRequests_data();
    void refusedRequests();

private:
    bool _connectAmplifier();
    bool _enableIndications();

    // The order matters: the backend refers to the loop and the recorder to the backend, so they
    // are destroyed from the last to the first.
    std::unique_ptr<engine::QtEventLoop> _loop;
    std::unique_ptr<QtBluetoothBackend> _backend;
    std::unique_ptr<BackendRecorder> _recorder;
};

void QtBluetoothBackendMockTest::init()
{
    // Each test starts from a disconnected amplifier, whatever the last one did.
    QVERIFY(setAmplifierLink(false));
    // Done while no backend exists yet, so these resets aren't recorded as events of the coming
    // test.
    QVariantMap notifying{{"Notifying", false}};
    mockControl(indicatePath).call("UpdateProperties", "org.bluez.GattCharacteristic1", notifying);
    _loop = std::make_unique<engine::QtEventLoop>();
    _backend = std::make_unique<QtBluetoothBackend>(*_loop);
    _recorder = std::make_unique<BackendRecorder>(*_backend);
}

void QtBluetoothBackendMockTest::cleanup()
{
    // The recorder is null when init() failed before creating it.
    if (_recorder)
        QCOMPARE(_recorder->eventsInsideRequests, 0);
    _recorder.reset();
    _backend.reset();
    _loop.reset();
    // Objects released with deleteLater() go only when their event is delivered. Doing it here
    // keeps leftovers of one backend out of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// False when the request is refused or when no connected event arrives in time.
bool QtBluetoothBackendMockTest::_connectAmplifier()
{
    if (_recorder->request([&] { return _backend->connect(amplifierId); }))
        return false;
    const auto connected = [&] {
        return std::any_of(_recorder->connectionStates.begin(), _recorder->connectionStates.end(),
                           [](const auto &state) { return state.value; });
    };
    return QTest::qWaitFor(connected, eventTimeout);
}

bool QtBluetoothBackendMockTest::_enableIndications()
{
    // Remembers how many events there were, so an earlier failure isn't taken for the answer to
    // this request.
    const std::size_t before = _recorder->notifiable.size();
    if (_recorder->request([&] {
            return _backend->setNotifiable(amplifierId, amplifierService, indicateCharacteristic,
                                           true);
        }))
        return false;
    // Waits for any new event first and then judges it, so a reported failure returns false at
    // once instead of using up the timeout.
    return QTest::qWaitFor([&] { return _recorder->notifiable.size() > before; }, eventTimeout) &&
           _recorder->notifiable.back().value &&
           _recorder->notifiable.back().subject == indicateCharacteristic;
}

void QtBluetoothBackendMockTest::isAvailable()
{
    std::optional<bool> available;
    _recorder->request([&] {
        _backend->isAvailable([&](bool answer) { available = answer; });
        return 0;
    });
    // The answer may come only from the event loop, never from inside the call.
    QVERIFY(!available.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(available.has_value(), eventTimeout);
    QVERIFY(*available);
}

void QtBluetoothBackendMockTest::scanFindsTheAmplifier()
{
    QCOMPARE(_recorder->request([&] { return _backend->startScan(); }), std::nullopt);
    // Other devices may turn up in the scan too, so this looks for the amplifier's id and not at
    // the first result.
    const auto amplifierFound = [&] {
        return std::any_of(_recorder->scanResults.begin(), _recorder->scanResults.end(),
                           [](const auto &result) { return result.deviceId == amplifierId; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(amplifierFound(), eventTimeout);
    QCOMPARE(_recorder->request([&] { return _backend->stopScan(); }), std::nullopt);

    // The scan is stopped and the loop no longer runs here, so the reference into the list stays
    // valid.
    const auto &result =
        *std::find_if(_recorder->scanResults.begin(), _recorder->scanResults.end(),
                      [](const auto &result) { return result.deviceId == amplifierId; });
    QCOMPARE(result.name, std::string(amplifierName));
    QCOMPARE(hexOf(result.manufacturerData), hexOf(amplifierManufacturerData));
    QCOMPARE(result.rssi, amplifierRssi);
}

void QtBluetoothBackendMockTest::amplifierRoundTrip()
{
    QVERIFY(_connectAmplifier());
    // Exactly one event: a repeated connected report would fail here.
    QCOMPARE(_recorder->connectionStates.size(), std::size_t(1));
    QCOMPARE(_recorder->connectionStates.front().deviceId, std::string(amplifierId));

    QCOMPARE(_recorder->request([&] { return _backend->discoverServices(amplifierId); }),
             std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!_recorder->servicesDiscovered.empty(), eventTimeout);
    const auto &[servicesDevice, services] = _recorder->servicesDiscovered.front();
    QCOMPARE(servicesDevice, std::string(amplifierId));
    QVERIFY(std::find(services.begin(), services.end(), amplifierService) != services.end());

    QVERIFY(_enableIndications());

    // Earlier runs on the same mock may have left lines in its logs.
    const qsizetype writesBefore = mockLog("writes.log").size();
    // Lengths in hex characters, used below to cut off what was there before.
    const qsizetype indicationsBefore = mockLog("indications.log").size();
    QCOMPARE(_recorder->request([&] {
        return _backend->writeValue(amplifierId, amplifierService, writeCharacteristic, initFrame,
                                    true);
    }),
             std::nullopt);
    // The bytes reach the mock as one write; whatever the amplifier indicates
    // comes back in order and unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(mockLog("writes.log").mid(writesBefore).toStdString(),
                              hexOf(initFrame), eventTimeout);
    // Reads the log again on every poll, as the mock may still be adding to it.
    const auto indicated = [&] { return mockLog("indications.log").mid(indicationsBefore); };
    QTRY_VERIFY_WITH_TIMEOUT(!indicated().isEmpty(), eventTimeout);
    // Joins all values of this characteristic in order of arrival, so the comparison depends on
    // the bytes and not on how they were split into indications.
    const auto received = [&] {
        Bytes all;
        for (const auto &value : _recorder->values) {
            if (value.deviceId == amplifierId && value.characteristic == indicateCharacteristic)
                all.insert(all.end(), value.bytes.begin(), value.bytes.end());
        }
        return hexOf(all);
    };
    // Both sides are evaluated anew on each try, which lets a reply of several indications finish
    // arriving.
    QTRY_COMPARE_WITH_TIMEOUT(received(), indicated().toStdString(), eventTimeout);
    // A short reply frame of the amplifier comes first.
    QCOMPARE(received().substr(0, 2), std::string("ef"));

    QCOMPARE(_recorder->request([&] { return _backend->disconnect(amplifierId); }), std::nullopt);
    // The second entry of the list: connected first, now disconnected.
    QTRY_COMPARE_WITH_TIMEOUT(_recorder->connectionStates.size(), std::size_t(2), eventTimeout);
    QCOMPARE(_recorder->connectionStates.back().value, false);
    QCOMPARE(_recorder->connectionStates.back().deviceId, std::string(amplifierId));
}

void QtBluetoothBackendMockTest::linkLostReportsDisconnected()
{
    QVERIFY(_connectAmplifier());
    QVERIFY(_enableIndications());
    // Only the mock changes here and disconnect() isn't called, so the event must stem from the
    // BlueZ signal.
    QVERIFY(setAmplifierLink(false));
    QTRY_COMPARE_WITH_TIMEOUT(_recorder->connectionStates.size(), std::size_t(2), eventTimeout);
    QCOMPARE(_recorder->connectionStates.back().value, false);
    // The link is gone: requests on it are refused, a new connection works.
    QVERIFY(
        _backend->writeValue(amplifierId, amplifierService, writeCharacteristic, initFrame, true));
    QVERIFY(_connectAmplifier());
}

void QtBluetoothBackendMockTest::unknownDeviceFailsToConnect()
{
    // Well formed but unknown to the mock: the request is accepted and fails later with an event.
    // A malformed id is refused at once, see refusedRequests().
    constexpr const char *stranger = "C0:FF:EE:00:00:99";
    QCOMPARE(_recorder->request([&] { return _backend->connect(stranger); }), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(_recorder->connectionStates.size(), std::size_t(1), eventTimeout);
    QCOMPARE(_recorder->connectionStates.front().deviceId, std::string(stranger));
    QCOMPARE(_recorder->connectionStates.front().value, false);
    QVERIFY(_recorder->logged(stranger));
}

void QtBluetoothBackendMockTest::notifiableFailures_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("characteristic");
    // Each row breaks one thing: the service, the characteristic, or a characteristic that exists
    // but can't be subscribed to.
    QTest::newRow("missing service")
        << "0000ff00-0000-1000-8000-00805f9b34fb" << indicateCharacteristic;
    QTest::newRow("missing characteristic")
        << amplifierService << "0000ae09-0000-1000-8000-00805f9b34fb";
    QTest::newRow("characteristic without configuration descriptor")
        << amplifierService << writeCharacteristic;
}

void QtBluetoothBackendMockTest::notifiableFailures()
{
    QFETCH(QString, service);
    QFETCH(QString, characteristic);
    QVERIFY(_connectAmplifier());
    // Without discovering the services first: the backend does it itself.
    QCOMPARE(_recorder->request([&] {
        return _backend->setNotifiable(amplifierId, service.toStdString(),
                                       characteristic.toStdString(), true);
    }),
             std::nullopt);
    // One failure event and no more, and it names the requested characteristic, so the caller can
    // tell which request failed.
    QTRY_COMPARE_WITH_TIMEOUT(_recorder->notifiable.size(), std::size_t(1), eventTimeout);
    QCOMPARE(_recorder->notifiable.front().subject, characteristic.toStdString());
    QCOMPARE(_recorder->notifiable.front().value, false);
    QVERIFY(_recorder->logged("setNotifiable"));
    // A failed request leaves the link usable.
    QVERIFY(_enableIndications());
}

// Requests that must fail in the call itself. Each row names the state of the link, the method and
// its arguments; arguments the method doesn't take stay empty.
void QtBluetoothBackendMockTest::refusedRequests_data()
{
    // "none", "connected" or "ready" (indications enabled)
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("characteristic");
    const QString unknownCharacteristic = "0000ae09-0000-1000-8000-00805f9b34fb";
    QTest::newRow("connect to a malformed id") << "none"
                                               << "connect"
                                               << "not-an-address"
                                               << ""
                                               << "";
    QTest::newRow("discover without link") << "none"
                                           << "discoverServices" << amplifierId << ""
                                           << "";
    QTest::newRow("notify without link")
        << "none"
        << "setNotifiable" << amplifierId << amplifierService << indicateCharacteristic;
    QTest::newRow("write without link")
        << "none"
        << "writeValue" << amplifierId << amplifierService << writeCharacteristic;
    // A link alone isn't enough for a write: the same arguments are accepted in
    // amplifierRoundTrip() once indications are enabled.
    QTest::newRow("write before the service is set up")
        << "connected"
        << "writeValue" << amplifierId << amplifierService << writeCharacteristic;
    QTest::newRow("write to an unknown characteristic")
        << "ready"
        << "writeValue" << amplifierId << amplifierService << unknownCharacteristic;
    QTest::newRow("write to an unknown service")
        << "ready"
        << "writeValue" << amplifierId << "0000ff00-0000-1000-8000-00805f9b34fb"
        << writeCharacteristic;
    // The short form is refused even though it stands for the same characteristic; UUIDs have to
    // be written out in full.
    QTest::newRow("notify with a malformed UUID")
        << "connected"
        << "setNotifiable" << amplifierId << amplifierService << "ae02";
}

void QtBluetoothBackendMockTest::refusedRequests()
{
    QFETCH(QString, link);
    QFETCH(QString, method);
    QFETCH(QString, deviceId);
    QFETCH(QString, service);
    QFETCH(QString, characteristic);
    // The states build on each other: "ready" first connects and then enables indications.
    if (link != "none")
        QVERIFY(_connectAmplifier());
    if (link == "ready")
        QVERIFY(_enableIndications());
    const std::string id = deviceId.toStdString();
    // Goes through the recorder so that cleanup() also notices a refusal that fires an event from
    // inside the call.
    const std::optional<std::string> error = _recorder->request([&] {
        if (method == "connect")
            return _backend->connect(id);
        if (method == "discoverServices")
            return _backend->discoverServices(id);
        if (method == "setNotifiable")
            return _backend->setNotifiable(id, service.toStdString(), characteristic.toStdString(),
                                           true);
        // Every other method name ends up here, so a row for a new method needs a branch of its
        // own above.
        return _backend->writeValue(id, service.toStdString(), characteristic.toStdString(),
                                    initFrame, true);
    });
    QVERIFY(error.has_value());
    // The text must begin with the name of the method, which tells the reader of an error which
    // request was refused.
    QVERIFY2(error->find(method.toStdString()) == 0, error->c_str());
}

QTEST_GUILESS_MAIN(QtBluetoothBackendMockTest)
#include "qt_bluetooth_backend_mock_test.moc"
