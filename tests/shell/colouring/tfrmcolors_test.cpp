/*
 * Drives the colour and font dialogs against a real editor and parser, and checks where a choice
 * ends up: in the global syntax colours, the parser's class colours and the editor's background.
 * attach() ties the dialog to editor and parser, after which Apply or applyToEditor() carries the
 * colours of the boxes over to them. The syntax colours are global, so the fixture resets them
 * before and after a test. A modal call returns only when its box closes, so its whenModal()
 * handler is queued beforehand.
 */
#include "shell/colouring/tfrmcolors.h"

#include "platform/editor/editorcontrol.h"
#include "platform/settings/formsettings.h"
#include "shell/colouring/colourcombobox.h"
#include "shell/colouring/fontdialog.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tmparser.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/modal.h"

using namespace pelvane;
using Sci = QsciScintillaBase;

namespace {

QColor paperOf(const EditorControl &e)
{
    // Scintilla returns colours as 0xBBGGRR, with red in the low byte, hence fromBgr(). The
    // background of style 0 stands for the paper of the whole editor.
    const long bgr = e.view()->SendScintilla(Sci::SCI_STYLEGETBACK, 0);
    return fromBgr(std::uint32_t(bgr));
}

// The main window's part of the colours: an editor with its parser, and the dialog.
class EditorColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::tempFolder());
        setDefaultSyntaxColours(); // FormCreate
        editor = std::make_unique<EditorControl>(&window);
        editor->setLexer(&parser);
        dialog = std::make_unique<TFrmColors>();
        dialog->attach(editor.get(), &parser);
    }
    void TearDown() override { setDefaultSyntaxColours(); }

    // The order matters at destruction, which runs from the bottom up. The dialog goes before the
    // editor and parser it is attached to, and the editor goes before its parent window, which
    // would otherwise delete it as a child while the unique_ptr still owned it.
    QWidget window;
    TMParser parser;
    std::unique_ptr<EditorControl> editor;
    std::unique_ptr<TFrmColors> dialog;
};

} // namespace

TEST_F(EditorColours, BackgroundConflictRefusesApply)
{
    dialog->show();
    // The comment colour equals the background, which is the conflict. Apply then has to return
    // false and leave the globals and the parser at their defaults.
    dialog->CCmboBack->setSelectedColor(Qt::black);
    dialog->CCmboCom->setSelectedColor(Qt::black);
    QString caption, text;
    testsupport::whenModal([&](QWidget *box) {
        caption = box->windowTitle();
        text = testsupport::messageText(box);
        testsupport::clickButton(box, "OK");
    });
    EXPECT_FALSE(dialog->ButApplyClick());
    EXPECT_EQ(caption, "Background Color Conflict");
    EXPECT_EQ(text, "One of the selected colors is the same as the background color.\n"
                    "Please change to a different color to accept the changes.");
    EXPECT_EQ(ClrComment, fromBgr(0xFF00FF)) << "nothing applied";
    EXPECT_EQ(parser.color(1), fromBgr(0xFF00FF));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";

    // OK closes with OK all the same, still without applying.
    testsupport::whenModal([](QWidget *box) { testsupport::clickButton(box, "OK"); });
    // The conflict still stands, so OK brings up the same box again and needs its own handler.
    dialog->ButOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ClrComment, fromBgr(0xFF00FF));
}

TEST_F(EditorColours, ApplyThenCancelRestoresTheBuiltInSyntaxColours)
{
    // Read as 0xBBGGRR: 0x000080 is red 128 alone, and 0x808000 is blue and green at 128, which
    // gives teal.
    const QColor maroon = fromBgr(0x000080), purple = fromBgr(0x800080), teal = fromBgr(0x808000);
    bool appliedInside = false;
    QColor paperInside;
    // The whole session has to run inside the handler, since MnuColorsClick() blocks until the
    // dialog closes. The applied state is copied to locals before Cancel, because Cancel puts the
    // syntax colours back.
    testsupport::whenModal([&](QWidget *) {
        dialog->CCmboBack->setSelectedColor(maroon);
        dialog->CCmboCom->setSelectedColor(purple);
        dialog->CCmboG1->setSelectedColor(teal);
        dialog->ButApply->click();
        appliedInside = ClrComment == purple && parser.color(1) == purple && ClrG1 == teal;
        paperInside = paperOf(*editor);
        dialog->ButCancel->click();
    });
    MnuColorsClick(*dialog, parser);
    EXPECT_TRUE(appliedInside);
    EXPECT_EQ(paperInside, maroon);
    // Cancel: the built-in syntax colours, not the applied ones; the background stays.
    EXPECT_EQ(ClrComment, fromBgr(0xFF00FF));
    EXPECT_EQ(ClrG1, fromBgr(0xFFFFFF));
    EXPECT_EQ(parser.color(1), fromBgr(0xFF00FF));
    EXPECT_EQ(parser.color(7), fromBgr(0xFFFFFF));
    EXPECT_EQ(paperOf(*editor), maroon);
    // The boxes still show the user's choice, for the next start.
    EXPECT_EQ(dialog->CCmboCom->selectedColor(), purple);
}

TEST_F(EditorColours, ActivationGivesBoxesAtTheirFirstEntryTheDefaults)
{
    // The first entry counts as no choice. Showing the dialog replaces it with the box's default
    // if there is one, while CCmboZ, set to a grey, keeps its colour.
    dialog->CCmboCom->setCurrentIndex(0);
    dialog->CCmboSelClr->setCurrentIndex(0);
    dialog->CCmboBack->setCurrentIndex(0);
    dialog->CCmboZ->setSelectedColor(fromBgr(0x808080));
    dialog->show();
    EXPECT_EQ(dialog->CCmboCom->selectedColor(), fromBgr(0xFF00FF));
    EXPECT_EQ(dialog->CCmboSelClr->selectedColor(), fromBgr(0x800000));
    EXPECT_EQ(dialog->CCmboBack->selectedColor(), QColor(Qt::black)) << "the background box has no default";
    EXPECT_EQ(dialog->CCmboZ->selectedColor(), fromBgr(0x808080));
}

TEST_F(EditorColours, ChoicesPersistAndStartUpTakesThem)
{
    dialog->CCmboO->setSelectedColor(fromBgr(0x123456)); // not in the list: added
    dialog->CCmboBack->setSelectedColor(fromBgr(0x800000));
    dialog.reset(); // stored when destroyed
    // The new dialog has the stored colour before attach() is called, so reading the choices does
    // not depend on an editor. Only applyToEditor() passes them on to the globals, the parser and
    // the paper.
    TFrmColors again;
    EXPECT_EQ(again.CCmboO->selectedColor(), fromBgr(0x123456));
    again.attach(editor.get(), &parser);
    again.applyToEditor(); // first activation of the main window
    EXPECT_EQ(ClrO, fromBgr(0x123456));
    EXPECT_EQ(parser.color(5), fromBgr(0x123456));
    EXPECT_EQ(paperOf(*editor), fromBgr(0x800000));

    // All eight syntax boxes black: the start-up takes the built-in defaults.
    for (ColourComboBox *b : {again.CCmboCom, again.CCmboZ, again.CCmboT, again.CCmboO, again.CCmboM,
                              again.CCmboG1, again.CCmboOtherG, again.CCmboOther})
        b->setSelectedColor(Qt::black);
    // Eight black boxes are not taken literally: ClrO becomes its default 0xFFFF00, neither black
    // nor the 0x123456 applied before.
    again.applyToEditor();
    EXPECT_EQ(ClrO, fromBgr(0xFFFF00));
    EXPECT_EQ(ClrComment, fromBgr(0xFF00FF));
}

TEST_F(EditorColours, FontApplyAndPersistedFont)
{
    FontDialog fontDlg;
    QFont chosen("DejaVu Sans Mono", 15);
    chosen.setBold(true);
    long sizeAtApply = 0;
    testsupport::whenModal([&](QWidget *) {
        fontDlg.setCurrentFont(chosen);
        fontDlg.applyButton()->click();
        // Read while the dialog is still open, to show that Apply changes the drawn text at once
        // and does not wait for the dialog to close.
        sizeAtApply = editor->view()->SendScintilla(Sci::SCI_STYLEGETSIZE, 7); // a class's drawn size
        fontDlg.reject();
    });
    MnuFontClick(fontDlg, *editor, parser);
    EXPECT_EQ(sizeAtApply, 15);
    EXPECT_EQ(parser.parserFont().pointSize(), 15);
    EXPECT_TRUE(parser.parserFont().bold());
    EXPECT_EQ(fontDlg.font().pointSize(), 15) << "Apply took the font even though the dialog was cancelled";

    {
        QWidget w;
        // The widget only gives the settings an owner. The font goes into the group FrmVantry when
        // s is destroyed at the end of the block.
        FormSettings s(&w, "FrmVantry", "Pelvane Mill");
        addFontSettings(s, &fontDlg);
    } // stored
    FontDialog restored;
    QWidget w;
    FormSettings s(&w, "FrmVantry", "Pelvane Mill");
    // The bindings must be declared again before restore(), because the file holds values and not
    // what they belong to.
    addFontSettings(s, &restored);
    s.restore();
    // Compared with the first dialog and not with a literal name, so the test does not insist on a
    // particular font family.
    EXPECT_EQ(restored.font().family(), fontDlg.font().family());
    EXPECT_EQ(restored.font().pointSize(), 15);
    // Bold alone gives the style value 1.
    EXPECT_EQ(FontDialog::styleBits(restored.font()), 1);
    applySavedFont(restored, *editor, parser);
    EXPECT_EQ(parser.parserFont().pointSize(), 15);
}
