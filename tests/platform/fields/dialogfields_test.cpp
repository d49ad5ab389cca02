/*
 * Checks which strings count as numbers and how a dialog reacts to a bad field, driving a small
 * dialog with key events and button clicks. FieldDialog registers two number fields and one text
 * field with DialogFields, and its OK slot calls checkAll() before it accepts. The tests then read
 * back focus, text, red mark and the accept count. The focus test needs the dialog shown and
 * active first, while the modal test runs its steps inside exec().
 */
#include "platform/fields/dialogfields.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "tests/support/modal.h"

using namespace pelvane;

TEST(IsNumber, AcceptsCLocaleNumbersOnly)
{
    // Whatever the user's locale, "." is the decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case { const char *text; bool number; };
    // Spaces around a number are allowed, inside it not. "1e" lacks its exponent digits and
    // "1e999" is well formed but too large for a double, so both are refused.
    const Case cases[] = {
        {"", false}, {".", false}, {"abc", false}, {"12", true}, {"12.", true}, {".5", true},
        {"-1.25", true}, {"+3", true}, {"1e5", true}, {"2.5E-3", true}, {" 7.5 ", true},
        {"1,5", false}, {"-", false}, {"-.", false}, {"1e", false}, {"1.2.3", false},
        {"inf", false}, {"nan", false}, {"0x10", false}, {"1e999", false}, {"1 2", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNumber(QString::fromLatin1(c.text)), c.number) << c.text;
    EXPECT_DOUBLE_EQ(*toNumber("-1.25"), -1.25);
    EXPECT_DOUBLE_EQ(*toNumber("2.5E-3"), 0.0025);
    // The default locale is process-wide, so it is set back to C before later tests run.
    QLocale::setDefault(QLocale::c());
}

namespace {
// A dialog built the way every numeric dialog is: fields, OK refusing red fields.
struct FieldDialog : QDialog
{
    QLineEdit *depth = new QLineEdit(this);
    QLineEdit *feed = new QLineEdit(this);
    QLineEdit *code = new QLineEdit(this);
    QPushButton *ok = new QPushButton("&OK", this);
    DialogFields fields{this};
    int accepted = 0;

    FieldDialog()
    {
        auto *l = new QVBoxLayout(this);
        for (QWidget *w : {static_cast<QWidget *>(depth), static_cast<QWidget *>(feed),
                           static_cast<QWidget *>(code), static_cast<QWidget *>(ok)})
            l->addWidget(w);
        // As the default button, OK would normally be pressed by Enter in a line edit; this gives
        // the accepted == 0 check in the Enter test its meaning.
        ok->setDefault(true);
        fields.addNumber(depth);
        fields.addNumber(feed);
        fields.addText(code);
        connect(ok, &QPushButton::clicked, this, [this] {
            if (!fields.checkAll())
                return;
            ++accepted;
            accept();
        });
    }
};

// Keyboard focus needs an active window, so call this before any hasFocus() check. A failed ASSERT
// returns from this helper alone; the calling test goes on.
void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}
} // namespace

TEST(DialogFields, EnterMovesOnOrMarksTheFieldRed)
{
    FieldDialog dlg;
    showActive(&dlg);
    dlg.depth->setFocus();
    dlg.depth->setText("-2.5");
    QTest::keyClick(dlg.depth, Qt::Key_Return);
    QTest::qWait(20); // the focus move is handled after the key
    EXPECT_TRUE(dlg.feed->hasFocus());
    EXPECT_EQ(dlg.depth->text(), "-2.5");
    EXPECT_FALSE(isFieldRed(dlg.depth));
    EXPECT_EQ(dlg.accepted, 0) << "Enter in a field never presses the default button";
    EXPECT_TRUE(dlg.isVisible());

    // A decimal comma is not a number: red, emptied, the focus stays.
    dlg.feed->setText("1,5");
    QTest::keyClick(dlg.feed, Qt::Key_Enter);
    QTest::qWait(20);
    EXPECT_TRUE(isFieldRed(dlg.feed));
    EXPECT_EQ(dlg.feed->text(), "");
    EXPECT_TRUE(dlg.feed->hasFocus());
    EXPECT_TRUE(dlg.isVisible());

    // Typing into the red field clears the mark and keeps the key.
    QTest::keyClick(dlg.feed, Qt::Key_4);
    EXPECT_FALSE(isFieldRed(dlg.feed));
    EXPECT_EQ(dlg.feed->text(), "4");
    QTest::keyClick(dlg.feed, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(dlg.code->hasFocus());

    // An empty code field fails its not-empty check.
    QTest::keyClick(dlg.code, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(isFieldRed(dlg.code));
    EXPECT_TRUE(dlg.code->hasFocus());
}

TEST(DialogFields, OkIsRefusedWhileAFieldIsRed)
{
    FieldDialog dlg;
    dlg.depth->setText("abc");
    dlg.feed->setText("100");
    dlg.code->setText("G81");
    bool stillOpenAfterFirstOk = false;
    bool depthRed = false;
    // Starts as "x", so the later comparison with "" holds only if the steps ran and the field was
    // emptied.
    QString depthText = "x";
    // exec() blocks this test, so the steps are handed over beforehand and leave their results in
    // locals that are checked after it returns.
    testsupport::whenModal([&](QWidget *) {
        dlg.ok->click();
        stillOpenAfterFirstOk = dlg.isVisible();
        depthRed = isFieldRed(dlg.depth);
        depthText = dlg.depth->text();
        // setText() puts in one "3" and the key adds another, hence the "33" at the end.
        dlg.depth->setText("3");
        QTest::keyClick(dlg.depth, Qt::Key_3); // clears the mark
        dlg.ok->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillOpenAfterFirstOk);
    EXPECT_TRUE(depthRed);
    EXPECT_EQ(depthText, "");
    EXPECT_EQ(dlg.accepted, 1);
    EXPECT_EQ(dlg.depth->text(), "33");
}

TEST(DialogFields, RedMarkGivesBackTheFieldsOwnColour)
{
    QLineEdit edit;
    // The colour is set on the field itself, so a return to the default palette would fail the
    // last check.
    QPalette silver = edit.palette();
    silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    edit.setPalette(silver);
    edit.setText("x");
    markFieldRed(&edit);
    EXPECT_TRUE(isFieldRed(&edit));
    EXPECT_EQ(edit.text(), "");
    clearFieldRed(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
}
