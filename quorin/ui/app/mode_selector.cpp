#include "quorin/ui/app/mode_selector.h"

#include "quorin/core/store/data_center.h"
#include "quorin/ui/shared/style.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quorin::home {
namespace {

// Draws each item of the mode selector in its own foreground, the grey of an
// unavailable mode included (the drop-down's own menu look ignores it), at a
// comfortable height.
class ModeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 26));
        return size;
    }
};

// Swallows the release of a click on an unavailable item of the list.
class UnavailableItemFilter : public QObject {
public:
    UnavailableItemFilter(QAbstractItemView *view, QObject *parent)
        : QObject(parent)
        , _view(view)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: the viewport also hears of its own destruction, after the view's.
        if (event->type() == QEvent::MouseButtonRelease && watched == _view->viewport()) {
            const auto position = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = _view->indexAt(position);
            if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *_view;
};

} // namespace

QComboBox *makeModeSelector(QWidget *parent)
{
    auto *selector = new QComboBox(parent);
    styleDropDown(selector);
    selector->setItemDelegate(new ModeItemDelegate(selector));
    selector->view()->viewport()->installEventFilter(
        new UnavailableItemFilter(selector->view(), selector));
    auto *model = new QStandardItemModel(selector);
    for (int mode = 0; mode < modeCount; ++mode)
        model->appendRow(new QStandardItem(modeName(mode)));
    selector->setModel(model);
    return selector;
}

void showModes(QComboBox *selector)
{
    const QSignalBlocker quiet(selector);
    const auto &store = DataCenter::instance();
    auto *model = static_cast<QStandardItemModel *>(selector->model());
    for (int mode = 0; mode < modeCount; ++mode) {
        auto *item = model->item(mode);
        const bool stored = (store.modeMask >> mode) & 1;
        item->setText(modeName(mode));
        item->setEnabled(stored);
        item->setForeground(stored ? QBrush(Qt::white) : QBrush(Qt::gray));
    }
    selector->setCurrentIndex(store.effect);
}

QString modeName(int mode)
{
    return QCoreApplication::translate("quorin::home::ModeSelector", "模式%1").arg(mode + 1);
}

} // namespace quorin::home
