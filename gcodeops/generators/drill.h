#pragma once
#include <QDialog>
#include <functional>

#include "gcodeops/generators/templatefill.h"
#include "platform/fields/dialogfields.h"
#include "platform/settings/formsettings.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFrmDrlTip;

namespace pelvane::gcodeops {
class DrillCyclePicture;
}

// The Drill dialog: a canned drilling cycle and where its holes come from. One
// instance lives for the whole run, so the fields keep their texts. Widgets carry
// their component names as object names, for the language switch.
class TFrmDrill : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDrill(TFrmDrlTip *tipDialog, QWidget *parent = nullptr);

    enum Location { ManualEntry = 0, BoltCircle = 1, Grid = 2, ImportFromFile = 3 };

    QComboBox *DrillCB;
    QLineEdit *EditRapidPlane, *EditRetractplane, *EditDepth, *EditPecks, *EditFeedrate;
    QLabel *Label4, *Label1, *Label2, *Label3, *Label5, *Label6;
    QPushButton *ButOK, *Buttipcalc, *Buttapdrsize, *Butcancel;
    QGroupBox *RGroupDL; // "Drill Location"
    QRadioButton *RGroupDLItems[4];
    pelvane::gcodeops::DrillCyclePicture *Picture;

    int drillLocation() const; // Location, -1 when none is selected
    void setDrillLocation(int index);

    // The tap and drill chart, shown beside the dialog (not modal); the button is
    // hidden while no chart is attached.
    void setTapDrillChart(std::function<void()> show);

    // The generator's step in the dialog itself: "." appended to every field that
    // holds none; then the values as the block takes them.
    void appendPoints();
    pelvane::gcodeops::DrillInput values() const;

    void FormActivate();
    void DrillCBChange();
    void EditRapidPlaneExit();
    void ButOKClick();
    void ButtipcalcClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFrmDrlTip *m_tip;
    pelvane::DialogFields m_fields;
    QButtonGroup *m_location;
    std::function<void()> m_chart;
    pelvane::FormSettings m_settings; // placement only
};
