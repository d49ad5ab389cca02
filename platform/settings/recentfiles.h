#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;

namespace pelvane {

// The recent-files entries of a main window's menu: newest first, at most
// length names, a name added again moves to the top. Each entry shows the file
// name only (at most 300 pixels wide) and stands before the hidden anchor item.
class RecentFiles : public QObject
{
    Q_OBJECT
public:
    RecentFiles(QMenu *menu, QAction *anchor, int length = 4, QObject *parent = nullptr);
    ~RecentFiles() override;

    void add(const QString &fileName); // the add-to-recent-files operation
    QStringList files() const { return m_files; }
    void setFiles(const QStringList &files); // restore: blanks dropped, duplicates folded, trimmed
    int length() const { return m_length; }
    QList<QAction *> entries() const;

signals:
    // OnMRUClick: the entry's menu item, its index (0 newest) and its full file name.
    void mruClicked(QAction *item, int index, const QString &fileName);

private:
    void rebuild();

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_anchor;
    int m_length;
    QStringList m_files;
    std::vector<QPointer<QAction>> m_items;
};

} // namespace pelvane
