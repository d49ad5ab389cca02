/*
 * Lets the user choose the editor font and passes it to the parser and the editor. m_font holds
 * the font last taken, apart from the one selected in the open dialog; execute() starts from it,
 * and OK or Apply replaces it. The same font is saved as name, size and style through
 * FormSettings, and applySavedFont() hands it on without showing the dialog.
 */
#include "shell/colouring/fontdialog.h"

#include "platform/editor/editorcontrol.h"
#include "platform/settings/formsettings.h"
#include "shell/colouring/tmparser.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace pelvane {

FontDialog::FontDialog(QWidget *parent) : QFontDialog(parent)
{
    setObjectName(QStringLiteral("FontDlg"));
    // Our own dialog (not the desktop's), so that it can carry Apply.
    setOption(QFontDialog::DontUseNativeDialog, true);
    m_font = QFont(QStringLiteral("MS Sans Serif"), 8); // design font (height -11 at 96 dpi)
    if (auto *box = findChild<QDialogButtonBox *>()) {
        m_apply = box->addButton(QDialogButtonBox::Apply);
        connect(m_apply, &QPushButton::clicked, this, [this] {
            m_font = currentFont();
            emit applied(m_font);
        });
    }
}

bool FontDialog::execute()
{
    // Starting from m_font drops a selection left over from an earlier Cancel.
    setCurrentFont(m_font);
    if (exec() != QDialog::Accepted)
        return false;
    m_font = selectedFont();
    return true;
}

int FontDialog::styleBits(const QFont &font)
{
    // Bold and italic together give 1 + 2 = 3; the four styles together give 15, the upper limit
    // of the saved value.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
           | (font.strikeOut() ? 8 : 0);
}

void FontDialog::setStyleBits(QFont &font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

void addFontSettings(FormSettings &settings, FontDialog *dialog)
{
    // Each setter changes one part of a copy of the current font, so a missing value leaves that
    // part as it was and the order of the entries does not matter. The lambdas hold a bare
    // pointer: the dialog must outlive settings, which can still read the font when it is
    // destroyed.
    settings.addString(
        QStringLiteral("FontDlg.Font.Name"), [dialog] { return dialog->font().family(); },
        [dialog](const QString &name) {
            QFont f = dialog->font();
            f.setFamily(name);
            dialog->setDialogFont(f);
        });
    settings.addInt(
        QStringLiteral("FontDlg.Font.Size"), [dialog] { return dialog->font().pointSize(); },
        [dialog](int size) {
            QFont f = dialog->font();
            f.setPointSize(size);
            dialog->setDialogFont(f);
        },
        1, 1000);
    settings.addInt(
        QStringLiteral("FontDlg.Font.Style"), [dialog] { return FontDialog::styleBits(dialog->font()); },
        [dialog](int bits) {
            QFont f = dialog->font();
            FontDialog::setStyleBits(f, bits);
            dialog->setDialogFont(f);
        },
        0, 15);
}

void FontDlgApply(const QFont &font, EditorControl &memo, TMParser &parser)
{
    parser.setParserFont(font);
    memo.setFont(font); // each class keeps its own colour; the font's colour does not matter
}

void MnuFontClick(FontDialog &dialog, EditorControl &memo, TMParser &parser)
{
    // The connection lasts for this showing. Left in place, a second opening would add another,
    // and one click on Apply would run FontDlgApply twice.
    const QMetaObject::Connection c = QObject::connect(
        &dialog, &FontDialog::applied, &dialog, [&memo, &parser](const QFont &f) { FontDlgApply(f, memo, parser); });
    if (dialog.execute())
        FontDlgApply(dialog.font(), memo, parser);
    QObject::disconnect(c);
}

void applySavedFont(const FontDialog &dialog, EditorControl &memo, TMParser &parser)
{
    if (!dialog.font().family().isEmpty())
        FontDlgApply(dialog.font(), memo, parser);
}

} // namespace pelvane
