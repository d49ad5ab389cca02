#include "platform/lookout/lookoutbar.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using pelvane::LookOutBar;

namespace {

// A bar of three folders like the generator bar's first ones.
struct BarFixture : ::testing::Test
{
    LookOutBar bar;
    void SetUp() override
    {
        QPixmap px(32, 32);
        px.fill(Qt::red);
        bar.setImages({QIcon(px), QIcon(px), QIcon(px)});
        bar.addFolder("Program", "ProgFolder");
        bar.addFolder("Tool", "ToolFolder");
        bar.addFolder("User Defined", "UDFolder");
        bar.addItem(0, "Start", 0);
        bar.addItem(0, "Stop", 1);
        bar.addItem(0, "End", 2);
        bar.addItem(1, "Start", 0);
        bar.resize(120, 500);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }

    void clickItem(int folder, int item)
    {
        QListWidget *list = bar.folderList(folder);
        const QRect r = list->visualItemRect(list->item(item));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

TEST_F(BarFixture, ClickReportsActiveFolderAndItemPosition)
{
    QSignalSpy spy(&bar, &LookOutBar::itemClicked);
    EXPECT_EQ(bar.activeFolder(), 0);
    clickItem(0, 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(spy[0][1].toInt(), 2);

    // A click on a folder button makes it the active folder and shows its items only.
    QTest::mouseClick(bar.folderButton(1), Qt::LeftButton);
    EXPECT_EQ(bar.activeFolder(), 1);
    EXPECT_TRUE(bar.folderList(1)->isVisible());
    EXPECT_FALSE(bar.folderList(0)->isVisible());
    clickItem(1, 0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 1);
    EXPECT_EQ(spy[1][1].toInt(), 0);
}

TEST_F(BarFixture, ItemsInsertedAndRemovedAtRunTime)
{
    EXPECT_TRUE(bar.insertItem(2, 0, "B", 1));
    EXPECT_TRUE(bar.insertItem(2, 0, "A", 1));
    EXPECT_TRUE(bar.insertItem(2, 99, "C", 1)); // past the end: appended
    EXPECT_EQ(bar.itemCount(2), 3);
    EXPECT_EQ(bar.itemCaption(2, 0), "A");
    EXPECT_EQ(bar.itemCaption(2, 2), "C");
    EXPECT_EQ(bar.itemImage(2, 1), 1);

    // Removing the first item until the folder is empty, then once more: no failure.
    int removed = 0;
    while (bar.removeItem(2, 0))
        ++removed;
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(bar.itemCount(2), 0);
    EXPECT_FALSE(bar.removeItem(2, 0));
    EXPECT_FALSE(bar.removeItem(7, 0));
    EXPECT_FALSE(bar.insertItem(7, 0, "X", 0));
    EXPECT_EQ(bar.itemCount(7), 0);
}

TEST_F(BarFixture, CaptionsSetLaterAndShownAsPlainText)
{
    bar.setFolderCaption(1, "WZG");
    bar.setItemCaption(0, 0, "Anfang");
    EXPECT_EQ(bar.folderCaption(1), "WZG");
    EXPECT_EQ(bar.itemCaption(0, 0), "Anfang");

    // Markup and accelerator marks in a caption are shown as they stand.
    bar.addItem(2, "<b>Face</b> & Drill", 0);
    QListWidget *list = bar.folderList(2);
    EXPECT_EQ(list->item(0)->text(), "<b>Face</b> & Drill");
    EXPECT_TRUE(list->item(0)->data(Qt::ToolTipRole).isNull());
    bar.setFolderCaption(2, "A&B");
    EXPECT_EQ(bar.folderButton(2)->text(), "A&&B"); // no mnemonic: the "&" is shown
    EXPECT_EQ(bar.folderCaption(2), "A&B");
}

TEST_F(BarFixture, ItemsCannotBeRearranged)
{
    QListWidget *list = bar.folderList(0);
    EXPECT_EQ(list->movement(), QListView::Static);
    EXPECT_FALSE(list->dragEnabled());
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::NoDragDrop);

    // A drag gesture over the items leaves their order as it was.
    const QRect first = list->visualItemRect(list->item(0));
    const QRect last = list->visualItemRect(list->item(2));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseMove(list->viewport(), last.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, last.center());
    EXPECT_EQ(bar.itemCaption(0, 0), "Start");
    EXPECT_EQ(bar.itemCaption(0, 2), "End");
}
