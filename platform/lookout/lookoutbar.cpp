/*
 * Implements a bar of folder buttons, each followed in one vertical layout by its own icon list,
 * of which only the active one is visible. A click on a button goes through setActiveFolder, which
 * swaps the visible list and then emits the change; a click on an item is passed on as folder
 * index and row. Folders and items are addressed by position, and a position that does not exist
 * yields an empty or neutral result. Each item stores its image index as data, so images and items
 * may be set in either order.
 */
#include "platform/lookout/lookoutbar.h"

#include <QListWidget>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvane {

namespace {
constexpr int kButtonHeight = 20;
constexpr int kItemSpacing = 14;
constexpr int kIconSize = 32;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// A button caption is taken literally: "&" must not turn into a mnemonic.
QString literalButtonText(QString text) { return text.replace('&', QStringLiteral("&&")); }
} // namespace

LookOutBar::LookOutBar(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Same grey as the list style sheet in addFolder, so bar and list look like one surface;
    // change both together. The bar paints it only because autoFillBackground is on.
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setMinimumWidth(80);
}

LookOutBar::~LookOutBar() = default;

void LookOutBar::setImages(const QList<QIcon> &images)
{
    m_images = images;
    // Items keep just the index, so their icons are looked up again in the new list. An item whose
    // index is now out of range loses its icon.
    for (const Folder &f : std::as_const(m_folders))
        for (int i = 0; i < f.list->count(); ++i)
            f.list->item(i)->setIcon(image(f.list->item(i)->data(kImageRole).toInt()));
}

QIcon LookOutBar::image(int index) const
{
    // An index such as -1 gives an empty icon, which serves for items without a picture.
    return index >= 0 && index < m_images.size() ? m_images[index] : QIcon();
}

int LookOutBar::addFolder(const QString &caption, const QString &name)
{
    // Holds plain pointers; the bar, as parent, owns and deletes both widgets.
    Folder f;
    f.button = new QToolButton(this);
    f.button->setObjectName(name);
    f.button->setText(literalButtonText(caption));
    // The button text has its "&" doubled, so the caption as given is kept here for folderCaption:
    // "Cut & Paste" is shown from the text "Cut && Paste".
    f.button->setProperty("caption", caption);
    f.button->setFixedHeight(kButtonHeight);
    f.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    f.button->setToolButtonStyle(Qt::ToolButtonTextOnly);

    f.list = new QListWidget(this);
    // Icon mode brings its own defaults of left-to-right flow, wrapping and free movement; the
    // calls after it turn that into one fixed column.
    f.list->setViewMode(QListView::IconMode);
    f.list->setFlow(QListView::TopToBottom);
    f.list->setWrapping(false);
    f.list->setMovement(QListView::Static); // no rearranging: dispatch goes by position
    f.list->setDragEnabled(false);
    f.list->setDragDropMode(QAbstractItemView::NoDragDrop);
    f.list->setResizeMode(QListView::Adjust);
    f.list->setIconSize(QSize(kIconSize, kIconSize));
    f.list->setSpacing(kItemSpacing / 2);
    // Wrapped captions give items different heights, so one size must not be assumed for all.
    f.list->setUniformItemSizes(false);
    f.list->setWordWrap(true);
    f.list->setTextElideMode(Qt::ElideNone);
    f.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.list->setStyleSheet(QStringLiteral("QListWidget { background: #808080; color: white; border: none; }"
                                         "QListWidget::item:selected { background: transparent; color: white; }"));
    // Hidden until showActive decides, so adding a later folder does not open it.
    f.list->setVisible(false);

    // Folders are only ever added, so a folder keeps its index for good.
    const int index = folderCount();
    connect(f.button, &QToolButton::clicked, this, [this, index] { setActiveFolder(index); });
    // The row is read at the time of the click, so it reflects items inserted or removed since.
    connect(f.list, &QListWidget::clicked, this,
            [this, index](const QModelIndex &idx) { emit itemClicked(index, idx.row()); });

    // The active list takes the free height, so the buttons of the later folders
    // sit at the bottom of the bar.
    m_layout->addWidget(f.button);
    m_layout->addWidget(f.list, 1);
    m_folders.append(f);
    // The first folder becomes active by itself, without activeFolderChanged being emitted.
    if (m_active < 0)
        m_active = index;
    showActive();
    return index;
}

QString LookOutBar::folderCaption(int folder) const
{
    return validFolder(folder) ? m_folders[folder].button->property("caption").toString() : QString();
}

void LookOutBar::setFolderCaption(int folder, const QString &caption)
{
    if (!validFolder(folder))
        return;
    m_folders[folder].button->setText(literalButtonText(caption));
    m_folders[folder].button->setProperty("caption", caption);
}

void LookOutBar::setActiveFolder(int folder)
{
    // Clicking the button of the open folder ends here: it neither closes the folder nor emits the
    // signal again.
    if (!validFolder(folder) || folder == m_active)
        return;
    m_active = folder;
    showActive();
    emit activeFolderChanged(folder);
}

void LookOutBar::showActive()
{
    for (int i = 0; i < folderCount(); ++i)
        m_folders[i].list->setVisible(i == m_active);
}

int LookOutBar::itemCount(int folder) const { return validFolder(folder) ? m_folders[folder].list->count() : 0; }

bool LookOutBar::insertItem(int folder, int pos, const QString &caption, int imageIndex, const QString &name)
{
    if (!validFolder(folder))
        return false;
    QListWidget *list = m_folders[folder].list;
    // With three items, -1 inserts at 0 and 9 appends at 3.
    pos = std::clamp(pos, 0, list->count());
    auto *item = new QListWidgetItem(image(imageIndex), caption);
    item->setData(kNameRole, name);
    // Stored even when no such image exists yet, so that a later setImages can supply the icon.
    item->setData(kImageRole, imageIndex);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list->insertItem(pos, item);
    return true;
}

bool LookOutBar::addItem(int folder, const QString &caption, int imageIndex, const QString &name)
{
    // For a missing folder itemCount gives 0 and insertItem then returns false.
    return insertItem(folder, itemCount(folder), caption, imageIndex, name);
}

bool LookOutBar::removeItem(int folder, int pos)
{
    // itemCount is 0 for a missing folder, so this one test covers a bad folder as well; the item
    // accessors below rely on the same.
    if (pos < 0 || pos >= itemCount(folder))
        return false;
    // takeItem gives up ownership, so the item must be deleted here. Later items move up one, and
    // their clicks report the new positions.
    delete m_folders[folder].list->takeItem(pos);
    return true;
}

QString LookOutBar::itemCaption(int folder, int item) const
{
    if (item < 0 || item >= itemCount(folder))
        return QString();
    return m_folders[folder].list->item(item)->text();
}

void LookOutBar::setItemCaption(int folder, int item, const QString &caption)
{
    if (item >= 0 && item < itemCount(folder))
        m_folders[folder].list->item(item)->setText(caption);
}

int LookOutBar::itemImage(int folder, int item) const
{
    if (item < 0 || item >= itemCount(folder))
        return -1;
    return m_folders[folder].list->item(item)->data(kImageRole).toInt();
}

QString LookOutBar::itemName(int folder, int item) const
{
    if (item < 0 || item >= itemCount(folder))
        return QString();
    return m_folders[folder].list->item(item)->data(kNameRole).toString();
}

QToolButton *LookOutBar::folderButton(int folder) const
{
    return validFolder(folder) ? m_folders[folder].button : nullptr;
}

QListWidget *LookOutBar::folderList(int folder) const
{
    return validFolder(folder) ? m_folders[folder].list : nullptr;
}

} // namespace pelvane
