// The Qt Bluetooth backend where Bluetooth cannot work: no bluetoothd on the
// system bus, a bluetoothd without adapter, a switched-off adapter. CTest runs
// this program once for each (see CMakeLists.txt); the expectations are the
// same: clear refusals and failed events within seconds, no crash, no hang.

#include "backend_recorder.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/qt_bluetooth/qt_bluetooth_backend.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace bluetoothle_plugin;

namespace {

constexpr const char *amplifierId = "C0:FF:EE:0A:E0:01";
constexpr int eventTimeout = 5000;

} // namespace

class QtBluetoothBackendErrorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isNotAvailable();
    void scanFailsAtOnce();
    void connectFails();

private:
    std::unique_ptr<engine::QtEventLoop> _loop;
    std::unique_ptr<QtBluetoothBackend> _backend;
    std::unique_ptr<BackendRecorder> _recorder;
};

void QtBluetoothBackendErrorTest::init()
{
    _loop = std::make_unique<engine::QtEventLoop>();
    _backend = std::make_unique<QtBluetoothBackend>(*_loop);
    _recorder = std::make_unique<BackendRecorder>(*_backend);
}

void QtBluetoothBackendErrorTest::cleanup()
{
    QCOMPARE(_recorder->eventsInsideRequests, 0);
    _recorder.reset();
    _backend.reset();
    _loop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtBluetoothBackendErrorTest::isNotAvailable()
{
    std::optional<bool> available;
    QElapsedTimer clock;
    clock.start();
    _recorder->request([&] {
        _backend->isAvailable([&](bool answer) { available = answer; });
        return 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(available.has_value(), eventTimeout);
    QVERIFY(clock.elapsed() < eventTimeout);
    QCOMPARE(*available, false);
    QVERIFY(_recorder->logged("Bluetooth adapter"));
}

void QtBluetoothBackendErrorTest::scanFailsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    const std::optional<std::string> error =
        _recorder->request([&] { return _backend->startScan(); });
    QVERIFY(clock.elapsed() < eventTimeout);
    QVERIFY(error.has_value());
    QVERIFY2(error->find("startScan") == 0, error->c_str());
    QVERIFY(_recorder->logged("scan failed"));
    QCOMPARE(_recorder->request([&] { return _backend->stopScan(); }), std::nullopt);
    // Asking again fails the same way instead of staying half-started.
    QVERIFY(_recorder->request([&] { return _backend->startScan(); }).has_value());
    QVERIFY(_recorder->scanResults.empty());
}

void QtBluetoothBackendErrorTest::connectFails()
{
    QCOMPARE(_recorder->request([&] { return _backend->connect(amplifierId); }), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(_recorder->connectionStates.size(), std::size_t(1), eventTimeout);
    QCOMPARE(_recorder->connectionStates.front().deviceId, std::string(amplifierId));
    QCOMPARE(_recorder->connectionStates.front().value, false);
    QVERIFY(_recorder->logged(amplifierId));
    // Nothing can be done on the failed link.
    QVERIFY(_backend->discoverServices(amplifierId).has_value());
}

QTEST_GUILESS_MAIN(QtBluetoothBackendErrorTest)
#include "qt_bluetooth_backend_error_test.moc"
