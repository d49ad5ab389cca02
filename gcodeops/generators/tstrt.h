#pragma once
#include <QDialog>

#include "gcodeops/generators/templatefill.h"
#include "platform/fields/dialogfields.h"
#include "platform/settings/formsettings.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Tool Start dialog: the data of a tool that fill the tool-start section.
// One instance lives for the whole run, so its fields keep their texts from one
// use to the next. Its widgets carry their component names as object names, for
// the language switch.
class TFrmTstrt : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTstrt(QWidget *parent = nullptr);

    QLineEdit *Editseqn, *Edittnum, *Edithgtoff, *EditWofs, *EditSspd, *Editsx, *EditSy;
    QLabel *Label7, *Label1, *Label2, *Label4, *Label3, *Label5, *Label6;
    QPushButton *Butok, *ButCan;
    QGroupBox *RGSdir; // "Spindle Direction": Forward, Reverse
    QRadioButton *RGSdirForward, *RGSdirReverse;
    QCheckBox *CBoxCoolnt;

    // The selected spindle direction: 0 Forward, 1 Reverse, -1 none.
    int spindleDirection() const;
    void setSpindleDirection(int index);

    // The dialog's values as the generator takes them.
    pelvane::gcodeops::ToolStartInput values() const;

    void FormShow();
    void ButokClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tool number's own Enter step: a number fills an empty height offset.
    void toolNumberStep();

    pelvane::DialogFields m_fields;
    QButtonGroup *m_direction;
    pelvane::FormSettings m_settings; // placement and "CBoxCoolnt.Checked"
};
