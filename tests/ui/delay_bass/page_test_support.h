#pragma once

// A tap on the frames the pages send and a window for the page under test; the program
// connected to the simulated amplifier comes from the shared UI test support.

#include "quorin/core/protocol/message_center.h"
#include "quorin/core/store/data_center.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractButton>
#include <QSettings>
#include <QTest>

#include <memory>
#include <vector>

namespace page_test {

using ui_test::Session;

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

// Shows a page alone in a window of the main screen's size, with the settings of a first run.
template<typename Page>
std::unique_ptr<Page> showPage()
{
    QSettings().clear();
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
