#pragma once
#include <QDialog>

#include "platform/fields/dialogfields.h"
#include "platform/settings/formsettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Drill Tip Calculation dialog: a drill diameter and its included angle.
// One instance for the whole run.
class TFrmDrlTip : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDrlTip(QWidget *parent = nullptr);

    QLineEdit *EditDDia;
    QComboBox *CmboDang; // nothing selected at first
    QLabel *Label1, *Label2;
    QPushButton *Butok, *ButCancel;

    void ButokClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    pelvane::DialogFields m_fields;
    pelvane::FormSettings m_settings; // left and top only
};
