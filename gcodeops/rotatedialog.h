#pragma once
#include <QDialog>

#include "platform/fields/dialogfields.h"
#include "platform/settings/formsettings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelvane::gcodeops {

// The Rotate dialog: the angle in degrees, counter-clockwise about X0 Y0.
// Created for one use.
class TFrmRotate : public QDialog
{
    Q_OBJECT
public:
    // language 1 English, 2 German, 3 Italian.
    explicit TFrmRotate(int language, QWidget *parent = nullptr);

    QLabel *Image1; // picture of the rotation
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *EditRotate;
    QPushButton *Butok;
    QPushButton *ButCancel;

    double RotAngle = 0; // taken by OK

    void FormShow();
    void ButokClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_language;
    DialogFields m_fields;
    FormSettings m_settings;
};

} // namespace pelvane::gcodeops
