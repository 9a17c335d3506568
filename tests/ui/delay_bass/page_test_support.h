#pragma once

// A program connected to the simulated amplifier through the real plugin channels, a tap on
// the frames the pages send, and a window for the page under test.

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"
#include "quorin/bluetooth_le_communicator.h"
#include "quorin/controls/click_button.h"
#include "quorin/data_center.h"
#include "quorin/main.h"
#include "quorin/message_center.h"
#include "quorin/ui/device_dialog.h"
#include "quorin/ui/modal_dialog.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <vector>

namespace page_test {

constexpr int timeout = 10000;

// Sits in front of the transport: keeps the code of every frame sent, then passes the frame
// on. The transport in front of which it was put is the current one again when it goes.
class FrameTap : public quorin::Communicator {
public:
    FrameTap()
        : _next(Communicator::instance())
    {
        setInstance(this);
    }
    ~FrameTap() override { setInstance(_next); }

    bool sendData(const quorin::Bytes &bytes) override
    {
        codes.push_back(bytes.size() > 1 ? bytes[1] : -1);
        return _next != nullptr && _next->sendData(bytes);
    }

    std::vector<int> codes;

private:
    Communicator *_next;
};

// The program's main window connected to a simulated amplifier without a password.
class Session {
public:
    Session()
    {
        if (qEnvironmentVariableIsEmpty("NORVANE_TEST_LOG"))
            engine::setLogSink([](std::string_view) {});
    }
    ~Session()
    {
        _app.reset();
        _window.reset();
        engine::setLogSink({});
    }

    void connect()
    {
        quorin::DataCenter::instance() = quorin::DataCenter();
        auto parsed = simulated::AmplifierOptions::parse("");
        QVERIFY(std::holds_alternative<simulated::AmplifierOptions>(parsed));
        auto backend = std::make_unique<simulated::SimulatedBackend>(
            _loop, std::get<simulated::AmplifierOptions>(std::move(parsed)));
        _backend = backend.get();
        _plugin = std::make_unique<bluetoothle_plugin::BluetoothlePlugin>(
            _engine.registrarForPlugin("BluetoothlePlugin"), std::move(backend));
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _app = std::make_unique<quorin::QuorinApp>(_window.get());
        _app->resize(1280, 720);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));

        QTRY_VERIFY_WITH_TIMEOUT(clickable(button("连接")), timeout);
        QTest::mouseClick(button("连接"), Qt::LeftButton);
        quorin::DeviceDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = deviceDialog()) != nullptr && dialog->list()->count() == 1, timeout);
        QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                          dialog->list()->visualItemRect(dialog->list()->item(0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(quorin::DataCenter::instance().inited, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(quorin::ModalDialog::openDialogs(_app.get()).isEmpty(), timeout);
    }

    const simulated::Amplifier &amplifier() const { return _backend->amplifier(); }

private:
    QWidget *button(const QString &name) const
    {
        for (auto *widget : _app->findChildren<QWidget *>()) {
            if (widget->isVisible() && widget->accessibleName() == name)
                return widget;
        }
        return nullptr;
    }
    static bool clickable(QWidget *widget)
    {
        const auto *button = dynamic_cast<quorin::ClickButton *>(widget);
        return button != nullptr && button->hasAction();
    }
    quorin::DeviceDialog *deviceDialog() const
    {
        for (auto *dialog : quorin::ModalDialog::openDialogs(_app.get())) {
            if (auto *typed = qobject_cast<quorin::DeviceDialog *>(dialog))
                return typed;
        }
        return nullptr;
    }

    engine::QtEventLoop _loop;
    engine::Engine _engine{_loop};
    simulated::SimulatedBackend *_backend = nullptr;
    std::unique_ptr<bluetoothle_plugin::BluetoothlePlugin> _plugin;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<quorin::QuorinApp> _app;
};

// Shows a page alone in a window of the main screen's size.
template<typename Page>
std::unique_ptr<Page> showPage()
{
    auto page = std::make_unique<Page>();
    page->resize(1280, 600);
    page->show();
    page->activateWindow();
    if (!QTest::qWaitForWindowActive(page.get()))
        return nullptr;
    return page;
}

// The button named `name` inside `parent`.
inline QAbstractButton *buttonIn(QWidget *parent, const QString &name)
{
    for (auto *candidate : parent->findChildren<QAbstractButton *>()) {
        if (candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

inline void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace page_test
