#pragma once
#include <QFont>
#include <QFontDialog>

namespace pelvane {

class EditorControl;
class FormSettings;
class TMParser;

// The editor-font dialog (FontDlg) with an Apply button. font() is the dialog's
// font: the design font until OK or Apply takes the one chosen.
class FontDialog : public QFontDialog
{
    Q_OBJECT
public:
    explicit FontDialog(QWidget *parent = nullptr);

    QFont font() const { return m_font; }
    void setDialogFont(const QFont &font) { m_font = font; }
    bool execute(); // true on OK; Apply may have taken a font before either way

    QPushButton *applyButton() const { return m_apply; }

    // FontDlg.Font.Style as the system keeps it: bold 1, italic 2, underline 4, strike-out 8.
    static int styleBits(const QFont &font);
    static void setStyleBits(QFont &font, int bits);

signals:
    void applied(const QFont &font); // OnApply

private:
    QFont m_font;
    QPushButton *m_apply = nullptr;
};

// The persisted entries FontDlg.Font.Name, FontDlg.Font.Size and FontDlg.Font.Style
// of the main window's list.
void addFontSettings(FormSettings &settings, FontDialog *dialog);

// The dialog's font to the parser and to CMemo (OK, Apply, and the first activation).
void FontDlgApply(const QFont &font, EditorControl &memo, TMParser &parser);
// Options > Font.
void MnuFontClick(FontDialog &dialog, EditorControl &memo, TMParser &parser);
// First activation: the saved font, whenever its name is not empty.
void applySavedFont(const FontDialog &dialog, EditorControl &memo, TMParser &parser);

} // namespace pelvane
