#pragma once
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvane {

// A look-out bar: a column of folder buttons; the items of the active folder are
// shown as large icons under its button. Clicking an item reports the folder and
// the item by position. Items carry a caption (always shown as plain text) and an
// index into the bar's image list. Items cannot be dragged into another order,
// since the owners of the bar dispatch by position.
class LookOutBar : public QWidget
{
    Q_OBJECT
public:
    explicit LookOutBar(QWidget *parent = nullptr);
    ~LookOutBar() override;

    // The image list that item icon indices refer to.
    void setImages(const QList<QIcon> &images);
    QIcon image(int index) const;

    // --- Folders ---
    int addFolder(const QString &caption, const QString &name = QString()); // returns its index
    int folderCount() const { return int(m_folders.size()); }
    QString folderCaption(int folder) const;
    void setFolderCaption(int folder, const QString &caption);
    int activeFolder() const { return m_active; }
    void setActiveFolder(int folder); // out of range: ignored

    // --- Items ---
    int itemCount(int folder) const; // 0 for a folder that does not exist
    // Inserts at position pos (clamped to 0..itemCount); returns false when the
    // folder does not exist.
    bool insertItem(int folder, int pos, const QString &caption, int imageIndex, const QString &name = QString());
    bool addItem(int folder, const QString &caption, int imageIndex, const QString &name = QString());
    // Removes the item at pos; false when there is no such item. Never throws.
    bool removeItem(int folder, int pos);
    QString itemCaption(int folder, int item) const;
    void setItemCaption(int folder, int item, const QString &caption);
    int itemImage(int folder, int item) const; // -1 when there is no such item
    QString itemName(int folder, int item) const;

    // The widgets, for tests and styling.
    QToolButton *folderButton(int folder) const;
    QListWidget *folderList(int folder) const;

signals:
    void itemClicked(int folder, int item);
    void activeFolderChanged(int folder);

private:
    struct Folder
    {
        QToolButton *button = nullptr;
        QListWidget *list = nullptr;
    };
    bool validFolder(int folder) const { return folder >= 0 && folder < folderCount(); }
    void showActive();

    QVBoxLayout *m_layout;
    QList<Folder> m_folders;
    QList<QIcon> m_images;
    int m_active = -1;
};

} // namespace pelvane
