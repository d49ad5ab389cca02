#pragma once
#include <QDialog>
#include <QList>

#include "platform/settings/formsettings.h"

class QPushButton;

namespace pelvane {

class ColourComboBox;
class EditorControl;
class TMParser;

// The Editor Colors dialog: background, the eight syntax colours, selection and
// search-match colours of the editor, with Apply, OK and Cancel. Keeps its
// placement and the twelve SelectedColor values (window key "FrmColors").
class TFrmColors : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmColors(QWidget *parent = nullptr);
    ~TFrmColors() override;

    // The editor (CMemo) and its parser that Apply colours.
    void attach(EditorControl *memo, TMParser *parser);

    ColourComboBox *CCmboBack, *CCmboCom, *CCmboZ, *CCmboT, *CCmboO, *CCmboM, *CCmboG1, *CCmboOtherG,
        *CCmboOther, *CCmboSelClr, *CCmboSelFg, *CCmboFound;
    QPushButton *ButOK, *ButApply, *ButCancel;

    void FormActivate();  // boxes left at their first entry get the built-in defaults
    bool ButApplyClick(); // false: the background colour conflict, nothing applied
    void ButOKClick();
    void ButCancelClick();

    // Editor colours and the eight syntax colours from the boxes, no conflict check
    // (the first activation of the main window); all eight 0 gives the defaults.
    void applyToEditor();

    static const char *const kConflictCaption;
    static const char *const kConflictText;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeColours(); // editor colours and the syntax-colour globals from the boxes

    QList<ColourComboBox *> m_boxes; // the boxes above in table order, the background first
    EditorControl *m_memo = nullptr;
    TMParser *m_parser = nullptr;
    FormSettings m_settings; // last: its store on destruction reads the boxes
};

// Options > Colors: the dialog modally; Cancel or the close box puts the eight
// syntax colours back to their built-in defaults (background and selection stay).
void MnuColorsClick(TFrmColors &dialog, TMParser &parser);

} // namespace pelvane
