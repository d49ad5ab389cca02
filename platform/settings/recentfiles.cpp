/*
 * Keeps the names of recently used files and shows them as menu items. Changes to the list go
 * through add() or setFiles(), and both end in rebuild(), which deletes the old items and inserts
 * new ones before the anchor. An item got from entries() or mruClicked() is therefore valid only
 * until the next change.
 */
#include "platform/settings/recentfiles.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

namespace pelvane {

namespace {
constexpr int kEntryWidth = 300; // pixels
}

RecentFiles::RecentFiles(QMenu *menu, QAction *anchor, int length, QObject *parent)
    : QObject(parent), m_menu(menu), m_anchor(anchor), m_length(length)
{
    if (m_anchor)
        m_anchor->setVisible(false);
}

RecentFiles::~RecentFiles()
{
    // The items are children of the menu, which may have deleted them first; the QPointer is then
    // null and delete does nothing.
    for (const QPointer<QAction> &a : m_items)
        delete a.data();
}

void RecentFiles::add(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    m_files.removeAll(fileName);
    m_files.prepend(fileName);
    while (m_files.size() > m_length)
        m_files.removeLast();
    rebuild();
}

void RecentFiles::setFiles(const QStringList &files)
{
    m_files.clear();
    for (const QString &f : files)
        if (!f.isEmpty() && !m_files.contains(f) && m_files.size() < m_length)
            m_files.append(f);
    rebuild();
}

QList<QAction *> RecentFiles::entries() const
{
    QList<QAction *> out;
    for (const QPointer<QAction> &a : m_items)
        if (a)
            out.append(a);
    return out;
}

void RecentFiles::rebuild()
{
    for (const QPointer<QAction> &a : m_items)
        delete a.data();
    m_items.clear();
    if (!m_menu)
        return;
    const QFontMetrics fm(m_menu->font());
    for (int i = 0; i < m_files.size(); ++i) {
        const QString full = m_files.at(i);
        QString shown = fm.elidedText(QFileInfo(full).fileName(), Qt::ElideMiddle, kEntryWidth);
        shown.replace(QLatin1Char('&'), QLatin1String("&&")); // no accelerator from a file name
        auto *item = new QAction(shown, m_menu);
        item->setToolTip(full);
        // The index can be captured by value because a change of the list replaces the items and
        // their indexes together.
        connect(item, &QAction::triggered, this, [this, item, i, full] { emit mruClicked(item, i, full); });
        // With a null anchor insertAction appends to the end of the menu.
        m_menu->insertAction(m_anchor, item);
        m_items.push_back(item);
    }
}

} // namespace pelvane
