/*
 * Drives the format, scale and rotate dialogs through their own widgets and checks texts, field
 * checks and the values left behind. A modal run needs its answer set up beforehand; the other
 * tests show the dialog without blocking and click its buttons directly. Scale and rotate keep
 * their results in members that are read after OK, while the format dialog writes to the variable
 * it was built with. Settings outlive a dialog, so they are cleared before each test.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "gcodeops/programformatdialog.h"
#include "gcodeops/rotatedialog.h"
#include "gcodeops/scaledialog.h"
#include "platform/fields/dialogfields.h"
#include "tests/support/modal.h"

using namespace pelvane::gcodeops;

namespace {

class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true); // settings go to a test folder
        // Without this a number of decimals stored by one test could show up in the dialog of the
        // next.
        QSettings("Pelvane Mill", QCoreApplication::applicationName()).clear();
    }
};

TEST_F(Dialogs, ProgramFormatOkSetsTheDecimalPlaces)
{
    // The dialog refers to this variable, and OK writes to it: two steps down take 4 to 2.
    int decPlaces = 4;
    TFrmProFrm dialog(decPlaces);
    EXPECT_EQ(dialog.windowTitle(), "Program Format");
    EXPECT_EQ(dialog.SEFrmt->value(), 4);
    EXPECT_TRUE(dialog.SEFrmt->findChild<QLineEdit *>()->isReadOnly()); // arrows only
    QString sample, status;
    testsupport::whenModal([&](QWidget *) {
        dialog.SEFrmt->stepDown();
        dialog.SEFrmt->stepDown();
        sample = dialog.STxtFrmt->text();
        status = dialog.LblStat->text();
        dialog.butok->click();
    });
    MnuDecPreClick(dialog);
    EXPECT_EQ(decPlaces, 2);
    EXPECT_EQ(sample, "1234.00");
    EXPECT_EQ(status, "Specifies the decimal format for program modification routines (Mirror, Translate)");
}

TEST_F(Dialogs, ProgramFormatCancelKeepsThemButTheValueShownIsStored)
{
    int decPlaces = 3;
    {
        TFrmProFrm dialog(decPlaces);
        testsupport::whenModal([&](QWidget *) {
            dialog.SEFrmt->setValue(0);
            EXPECT_EQ(dialog.STxtFrmt->text(), "1234");
            dialog.SEFrmt->stepDown(); // stays at 0
            testsupport::clickButton(&dialog, "Cancel");
        });
        MnuDecPreClick(dialog);
        EXPECT_EQ(decPlaces, 3);
        EXPECT_EQ(dialog.SEFrmt->value(), 0);
    }
    // The next start-up's dialog shows what the settings kept.
    int next = 0;
    TFrmProFrm again(next);
    EXPECT_EQ(again.SEFrmt->value(), 0);
    EXPECT_EQ(again.STxtFrmt->text(), "1234");
}

TEST_F(Dialogs, ScaleTextsByModeAndLanguage)
{
    struct C { int mode, language; const char *caption, *x, *z; };
    // Mode 1 is scaling and 0 is translation. Language 2 gives German labels; 1 and 3 both give
    // English ones, and the window title is the same in either language.
    const C cases[] = {
        {1, 1, "Scaling", "X Axis Scale Value", "Z Axis Scale Value"},
        {1, 3, "Scaling", "X Axis Scale Value", "Z Axis Scale Value"},
        {1, 2, "Scaling", "X Achsen Skalierwert", "Z Achsen Skalierwert"},
        {0, 1, "Translation", "X Translation Value", "Z Translation Value"},
        {0, 2, "Translation", "X Achsen Verschiebung", "Z Achsen Verschiebung"},
    };
    for (const C &c : cases) {
        TFrmScale dialog(c.mode, c.language);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.mxlbl->text(), c.x);
        EXPECT_EQ(dialog.MZlbl->text(), c.z);
        EXPECT_TRUE(dialog.MXEdit->text().isEmpty());
    }
}

TEST_F(Dialogs, ScaleOkRefusedWhileAFieldIsNotANumber)
{
    TFrmScale dialog(1, 1);
    dialog.show();
    dialog.MXEdit->setText("2");
    // One bad field holds back the whole dialog: X holds a valid 2, yet XFactor stays 0 until
    // every field can be read.
    dialog.MYEdit->setText("1,5"); // decimal comma
    dialog.MZEdit->setText("0");
    dialog.butOK->click();
    EXPECT_TRUE(dialog.isVisible());
    // Still 0 because OK neither accepted nor closed the dialog; the bad field is emptied and
    // marked red instead.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(pelvane::isFieldRed(dialog.MYEdit));
    EXPECT_TRUE(dialog.MYEdit->text().isEmpty());
    EXPECT_EQ(dialog.XFactor, 0); // nothing stored

    QTest::keyClicks(dialog.MYEdit, "1.5"); // typing clears the mark
    EXPECT_FALSE(pelvane::isFieldRed(dialog.MYEdit));
    dialog.butOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.XFactor, 2);
    EXPECT_EQ(dialog.YFactor, 1.5);
    EXPECT_EQ(dialog.ZFactor, 0);
}

TEST_F(Dialogs, RotateTextsAndOk)
{
    TFrmRotate german(2);
    german.show();
    EXPECT_EQ(german.windowTitle(), "Rotiere");
    EXPECT_EQ(german.Label1->text(), "Rotiere um:");
    EXPECT_EQ(german.Label2->text(), "Grad");
    EXPECT_EQ(german.ButCancel->text(), "&Abbruch");
    EXPECT_FALSE(german.Image1->pixmap().isNull());

    TFrmRotate dialog(3);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Rotate");
    EXPECT_EQ(dialog.Label1->text(), "Rotate by:");
    EXPECT_EQ(dialog.ButCancel->text(), "&Cancel");
    dialog.Butok->click(); // empty: red, stays open
    EXPECT_TRUE(pelvane::isFieldRed(dialog.EditRotate));
    EXPECT_EQ(dialog.result(), 0);
    // A sign and a fraction are both allowed. -22.5 has an exact binary form, so the plain
    // comparison at the end holds.
    QTest::keyClicks(dialog.EditRotate, "-22.5");
    dialog.Butok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.RotAngle, -22.5);
}

} // namespace
