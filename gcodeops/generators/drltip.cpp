/*
 * Asks for a drill diameter and an included angle but calculates nothing: OK only checks the
 * diameter as a number and closes. The Drill dialog runs it modally, then reads the two widgets
 * directly and works out the new depth itself.
 */
#include "gcodeops/generators/drltip.h"
#include "gcodeops/dialogwidgets.h"
#include "gcodeops/generators/templatefill.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gc = pelvane::gcodeops;
using gc::named;

TFrmDrlTip::TFrmDrlTip(QWidget *parent)
    : QDialog(parent, Qt::Tool), m_fields(this), m_settings(this, "FrmDrlTip", "Pelvane Mill", QString(), {})
{
    setObjectName("FrmDrlTip");
    setWindowTitle("Drill Tip Calculation");
    setSizeGripEnabled(true);

    EditDDia = named<QLineEdit>("EditDDia");
    CmboDang = named<QComboBox>("CmboDang");
    CmboDang->addItems(gc::tipAngleTexts());
    // Undoes the selection that filling the list makes. OK does not insist on an angle, so whoever
    // reads the index must be ready for -1.
    CmboDang->setCurrentIndex(-1);
    Label1 = named<QLabel>("Label1", "Drill Diameter");
    Label2 = named<QLabel>("Label2", "Included Angle");
    Butok = named<QPushButton>("Butok", "&OK");
    ButCancel = named<QPushButton>("ButCancel", "&Cancel");
    // Keeps Enter in the diameter field from pressing a button, which QDialog would otherwise
    // arrange.
    Butok->setAutoDefault(false);
    ButCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(Label1, EditDDia);
    form->addRow(Label2, CmboDang);
    Label1->setBuddy(EditDDia);
    Label2->setBuddy(CmboDang);
    auto *buttons = gc::okCancelRow(Butok, ButCancel);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    gc::setTabChain({EditDDia, CmboDang, Butok, ButCancel});

    m_fields.addNumber(EditDDia);
    CmboDang->installEventFilter(this);
    connect(Butok, &QPushButton::clicked, this, &TFrmDrlTip::ButokClick);
    connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each setter moves one coordinate and passes the current value of the other, so the two can
    // be restored in either order.
    m_settings.addInt("Left", [this] { return x(); }, [this](int left) { move(left, y()); });
    m_settings.addInt("Top", [this] { return y(); }, [this](int top) { move(x(), top); });
    // Has to follow both addInt calls, so that the entries are registered when the values are
    // restored.
    m_settings.restore();
}

bool TFrmDrlTip::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the angle list moves on to the next control.
    if (watched == CmboDang && gc::isEnterPress(event)) {
        pelvane::PressKey(CmboDang);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmDrlTip::ButokClick()
{
    if (!m_fields.checkAll())
        return;
    accept();
}
