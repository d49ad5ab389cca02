/*
 * Collects the texts that describe a drilling cycle and the choice of where its holes come from;
 * it writes no G-code itself. The constructor builds the widgets and connects them, each showing
 * runs FormActivate, and every change of cycle runs through DrillCBChange, which sets the pecks
 * label, feed field and picture together. OK accepts the dialog only when the number check passes.
 * After that the caller runs appendPoints and then values, in that order, because values reads the
 * field texts as they stand.
 */
#include "gcodeops/generators/drill.h"
#include "gcodeops/dialogwidgets.h"
#include "gcodeops/generators/drltip.h"
#include "gcodeops/generators/generatorimages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gc = pelvane::gcodeops;

using pelvane::gcodeops::named;

TFrmDrill::TFrmDrill(TFrmDrlTip *tipDialog, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_tip(tipDialog), m_fields(this), m_settings(this, "FrmDrill", "Pelvane Mill")
{
    setObjectName("FrmDrill");
    setWindowTitle("Drill");
    setSizeGripEnabled(true);

    DrillCB = named<QComboBox>("DrillCB");
    DrillCB->addItems(gc::drillCycleTexts());
    // Filling an empty combo box selects its first entry; this clears it again, so no cycle is
    // selected until FormActivate picks one. The change signal is connected further down, so
    // DrillCBChange does not run here.
    DrillCB->setCurrentIndex(-1);
    EditRapidPlane = named<QLineEdit>("EditRapidPlane");
    EditRetractplane = named<QLineEdit>("EditRetractplane");
    EditDepth = named<QLineEdit>("EditDepth");
    EditPecks = named<QLineEdit>("EditPecks");
    EditFeedrate = named<QLineEdit>("EditFeedrate");
    Label4 = named<QLabel>("Label4", "Drill Type ");
    Label1 = named<QLabel>("Label1", "Rapid Plane ");
    Label2 = named<QLabel>("Label2", "Retract Plane ");
    Label3 = named<QLabel>("Label3", "Drill Depth ");
    Label5 = named<QLabel>("Label5", "Pecks");
    Label6 = named<QLabel>("Label6", "Feedrate ");
    ButOK = named<QPushButton>("ButOK", "&OK");
    Buttipcalc = named<QPushButton>("Buttipcalc", "&Tip Calc");
    Buttapdrsize = named<QPushButton>("Buttapdrsize", "Tap && &Drill Sizes");
    Butcancel = named<QPushButton>("Butcancel", "&Cancel");
    RGroupDL = named<QGroupBox>("RGroupDL", "Drill Location");
    const char *locations[] = {"&Manual entry", "&Bolt-Circle", "&Grid", "&Import from file"};
    m_location = new QButtonGroup(this);
    auto *locBox = new QVBoxLayout(RGroupDL);
    for (int i = 0; i < 4; ++i) {
        RGroupDLItems[i] = new QRadioButton(QString::fromLatin1(locations[i]));
        RGroupDLItems[i]->setObjectName(QStringLiteral("RGroupDLItem%1").arg(i));
        // The button id is the Location value, which lets drillLocation return the checked id
        // unchanged; the captions must therefore stay in the order of the enum.
        m_location->addButton(RGroupDLItems[i], i);
        locBox->addWidget(RGroupDLItems[i]);
    }
    RGroupDLItems[ManualEntry]->setChecked(true);
    Picture = new gc::DrillCyclePicture;
    Picture->setObjectName("Picture");

    // Buttons in a QDialog are auto-default, so Enter in a field would press one of them. With
    // this off, Enter neither confirms nor cancels the dialog while the user is still typing.
    for (QPushButton *b : {ButOK, Buttipcalc, Buttapdrsize, Butcancel})
        b->setAutoDefault(false);
    Buttapdrsize->setVisible(false); // until a chart is attached

    auto *form = new QFormLayout;
    const std::pair<QLabel *, QWidget *> rows[] = {{Label4, DrillCB},        {Label1, EditRapidPlane},
                                                   {Label2, EditRetractplane}, {Label3, EditDepth},
                                                   {Label5, EditPecks},        {Label6, EditFeedrate}};
    for (const auto &[label, field] : rows) {
        label->setBuddy(field);
        form->addRow(label, field);
    }
    for (QLineEdit *e : {EditRapidPlane, EditRetractplane, EditDepth, EditPecks, EditFeedrate})
        m_fields.addNumber(e); // the OK check in this order; the feed field even while hidden

    auto *side = new QVBoxLayout;
    side->addWidget(RGroupDL);
    side->addWidget(Buttipcalc);
    side->addWidget(Buttapdrsize);
    side->addStretch(1);
    auto *buttons = gc::okCancelRow(ButOK, Butcancel);
    auto *right = new QVBoxLayout;
    auto *fieldsAndSide = new QHBoxLayout;
    fieldsAndSide->addLayout(form, 1);
    fieldsAndSide->addLayout(side);
    right->addLayout(fieldsAndSide);
    right->addStretch(1);
    right->addLayout(buttons);
    auto *all = new QHBoxLayout(this);
    all->addWidget(Picture);
    all->addLayout(right, 1);

    gc::setTabChain({DrillCB, EditRapidPlane, EditRetractplane, EditDepth, EditPecks, EditFeedrate, ButOK,
                     RGroupDLItems[0], RGroupDLItems[1], RGroupDLItems[2], RGroupDLItems[3], Buttipcalc,
                     Buttapdrsize, Butcancel});

    DrillCB->installEventFilter(this);
    EditRapidPlane->installEventFilter(this);
    // Any change of the selection, by the user or by a refill of the list, keeps
    // the label, the feed field and the picture in step with it.
    connect(DrillCB, &QComboBox::currentIndexChanged, this, &TFrmDrill::DrillCBChange);
    connect(ButOK, &QPushButton::clicked, this, &TFrmDrill::ButOKClick);
    connect(Butcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Buttipcalc, &QPushButton::clicked, this, &TFrmDrill::ButtipcalcClick);
    // The member is read at the moment of the click, so a chart attached after construction works
    // without a new connection.
    connect(Buttapdrsize, &QPushButton::clicked, this, [this] {
        if (m_chart)
            m_chart();
    });
    m_settings.restore();
}

int TFrmDrill::drillLocation() const { return m_location->checkedId(); }

void TFrmDrill::setDrillLocation(int index)
{
    // An index without a button, such as -1 or 4, leaves the selection as it was.
    if (QAbstractButton *b = m_location->button(index))
        b->setChecked(true);
}

void TFrmDrill::setTapDrillChart(std::function<void()> show)
{
    m_chart = std::move(show);
    // Passing an empty function detaches the chart and hides the button again.
    Buttapdrsize->setVisible(bool(m_chart));
}

void TFrmDrill::FormActivate()
{
    if (DrillCB->currentIndex() < 0)
        DrillCB->setCurrentIndex(0);
    // Called explicitly because setCurrentIndex signals only a real change: on later showings the
    // old cycle is still selected and no signal would come.
    DrillCBChange();
}

void TFrmDrill::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TFrmDrill::DrillCBChange()
{
    // The index is -1 while nothing is selected, for instance when the list is cleared for a
    // refill, so the helpers below have to accept -1.
    const int cycle = DrillCB->currentIndex();
    Label5->setText(gc::drillPecksLabel(cycle));
    const bool feed = gc::drillFeedShown(cycle);
    EditFeedrate->setVisible(feed);
    Label6->setVisible(feed);
    Picture->setCycle(cycle);
}

void TFrmDrill::EditRapidPlaneExit()
{
    // Only an empty retract plane is filled. Leaving the rapid plane with 0.1 copies 0.1 across;
    // changing it to 0.2 afterwards leaves the retract plane at 0.1.
    if (EditRetractplane->text().isEmpty())
        EditRetractplane->setText(EditRapidPlane->text());
}

bool TFrmDrill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DrillCB && gc::isEnterPress(event)) {
        pelvane::PressKey(DrillCB);
        // Returning true consumes the key, so neither the combo box nor the dialog handles the
        // same Enter again.
        return true;
    }
    // The event is not consumed: it goes on below, since the line edit needs its own focus-out
    // handling.
    if (watched == EditRapidPlane && event->type() == QEvent::FocusOut)
        EditRapidPlaneExit();
    return QDialog::eventFilter(watched, event);
}

void TFrmDrill::ButOKClick()
{
    if (!m_fields.checkAll())
        return;
    accept();
}

void TFrmDrill::ButtipcalcClick()
{
    // Without a tip dialog, or when it is cancelled, the depth stays as it is.
    if (!m_tip || m_tip->exec() != QDialog::Accepted)
        return;
    // The angle index can be -1, as the tip dialog starts with no angle selected. An empty result
    // leaves the depth text alone.
    if (auto depth = gc::depthWithTip(EditDepth->text(), m_tip->EditDDia->text(), m_tip->CmboDang->currentIndex()))
        EditDepth->setText(*depth);
}

void TFrmDrill::appendPoints()
{
    // This changes the visible fields, not a copy, so the added points are still there when the
    // dialog is next shown.
    for (QLineEdit *e : {EditDepth, EditRapidPlane, EditRetractplane, EditFeedrate, EditPecks})
        e->setText(gc::withPoint(e->text()));
}

gc::DrillInput TFrmDrill::values() const
{
    gc::DrillInput in;
    in.cycle = DrillCB->currentIndex();
    in.rapid = EditRapidPlane->text();
    in.retract = EditRetractplane->text();
    in.depth = EditDepth->text();
    in.pecks = EditPecks->text();
    // The feed text is taken even when the chosen cycle hides its field.
    in.feed = EditFeedrate->text();
    return in;
}
