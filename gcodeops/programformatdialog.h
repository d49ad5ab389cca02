#pragma once
#include <QDialog>
#include <QSpinBox>

#include "platform/settings/formsettings.h"

class QLabel;
class QPushButton;

namespace pelvane::gcodeops {

// A spin edit whose number is changed by the arrows only.
class ArrowSpinBox : public QSpinBox
{
public:
    explicit ArrowSpinBox(QWidget *parent = nullptr);
};

// The Program Format dialog: the number of decimals of rewritten numbers.
// One instance lives for the whole run; OK copies the spin value into the
// program's decimal places, Cancel leaves them, and either way the value shown
// is what the settings keep for the next start-up.
class TFrmProFrm : public QDialog
{
    Q_OBJECT
public:
    // decPlaces: the program's DecPlaces, written by OK.
    explicit TFrmProFrm(int &decPlaces, QWidget *parent = nullptr);

    QLabel *STxtFrmt;    // sample of the chosen format
    QLabel *Lblfrm;
    ArrowSpinBox *SEFrmt; // decimals 0..5
    QPushButton *butok;
    QPushButton *Butcncl;
    QLabel *LblStat;     // status text

    void FormShow();
    void SEFrmtChange();
    void butokClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int &m_decPlaces;
    FormSettings PFSetfmt; // last: its getters read SEFrmt
};

// Options > Program Format (MnuDecPre): the dialog, modal.
void MnuDecPreClick(TFrmProFrm &dialog);

} // namespace pelvane::gcodeops
