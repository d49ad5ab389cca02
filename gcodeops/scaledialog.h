#pragma once
#include <QDialog>

#include "platform/fields/dialogfields.h"
#include "platform/settings/formsettings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelvane::gcodeops {

// The Scaling / Translation dialog: one value per axis, all three required;
// 0 switches an axis off. Created for one use.
class TFrmScale : public QDialog
{
    Q_OBJECT
public:
    // scaleMode 1: Scaling, 0: Translation. language 1 English, 2 German, 3 Italian.
    TFrmScale(int scaleMode, int language, QWidget *parent = nullptr);

    QLabel *mxlbl;
    QLabel *MYlbl;
    QLabel *MZlbl;
    QLineEdit *MXEdit;
    QLineEdit *MYEdit;
    QLineEdit *MZEdit;
    QPushButton *butOK;
    QPushButton *ButCan;

    // The values taken by OK (XFactor, YFactor, ZFactor).
    double XFactor = 0;
    double YFactor = 0;
    double ZFactor = 0;

    void FormShow();
    void butOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_scaleMode;
    int m_language;
    DialogFields m_fields;
    FormSettings m_settings;
};

} // namespace pelvane::gcodeops
