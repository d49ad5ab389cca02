#pragma once
// Small pieces the dialogs of the G-code operations are built from.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace pelvane::gcodeops {

// A new widget that carries its component name as its object name, so the
// language switch finds it.
template<class W, class... A>
W *named(const char *name, A &&...args)
{
    auto *w = new W(std::forward<A>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Tab moves through the widgets in the order given.
inline void setTabChain(std::initializer_list<QWidget *> order)
{
    for (auto it = order.begin(); it + 1 < order.end(); ++it)
        QWidget::setTabOrder(it[0], it[1]);
}

// OK and Cancel side by side at the right end of their row.
inline QHBoxLayout *okCancelRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// A press of either Enter key (Return or the keypad's Enter).
inline bool isEnterPress(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace pelvane::gcodeops
