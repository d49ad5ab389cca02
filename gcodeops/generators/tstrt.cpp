/*
 * Gathers the values of a tool start and offers them as a ToolStartInput. The constructor builds
 * the fields, registers them with m_fields for number checking and restores the settings; each
 * show then runs FormShow to set the starting choices. Enter in the tool number, or a click on OK,
 * lets that number fill an empty height offset. OK closes the dialog only when checkAll() passes,
 * and values() reads the widgets as they stand when it is called.
 */
#include "gcodeops/generators/tstrt.h"
#include "gcodeops/dialogwidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using pelvane::gcodeops::named;

TFrmTstrt::TFrmTstrt(QWidget *parent)
    : QDialog(parent, Qt::Tool), m_fields(this), m_settings(this, "FrmTstrt", "Pelvane Mill")
{
    setObjectName("FrmTstrt");
    setWindowTitle("Tool Start");
    setSizeGripEnabled(true);

    Editseqn = named<QLineEdit>("Editseqn");
    Edittnum = named<QLineEdit>("Edittnum");
    Edithgtoff = named<QLineEdit>("Edithgtoff");
    EditWofs = named<QLineEdit>("EditWofs");
    EditSspd = named<QLineEdit>("EditSspd");
    Editsx = named<QLineEdit>("Editsx");
    EditSy = named<QLineEdit>("EditSy");
    Label7 = named<QLabel>("Label7", "Sequence #");
    Label1 = named<QLabel>("Label1", "Tool Number");
    Label2 = named<QLabel>("Label2", "Height Offset");
    Label4 = named<QLabel>("Label4", "Work Offset");
    Label3 = named<QLabel>("Label3", "Spindle Speed");
    Label5 = named<QLabel>("Label5", "Starting X");
    Label6 = named<QLabel>("Label6", "Starting Y");
    Butok = named<QPushButton>("Butok", "&OK");
    ButCan = named<QPushButton>("ButCan", "&Cancel");
    RGSdir = named<QGroupBox>("RGSdir", "Spindle Direction");
    RGSdirForward = named<QRadioButton>("RGSdirItem0", "Forward");
    RGSdirReverse = named<QRadioButton>("RGSdirItem1", "Reverse");
    CBoxCoolnt = named<QCheckBox>("CBoxCoolnt", "Coolant On");

    auto *form = new QFormLayout;
    const std::pair<QLabel *, QLineEdit *> rows[] = {{Label7, Editseqn}, {Label1, Edittnum}, {Label2, Edithgtoff},
                                                     {Label4, EditWofs}, {Label3, EditSspd}, {Label5, Editsx},
                                                     {Label6, EditSy}};
    // Each edit gets its label, its buddy and its number check in this one loop, so a field left
    // out of rows would have none of the three.
    for (const auto &[label, edit] : rows) {
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_fields.addNumber(edit);
    }
    // The tool number fills an empty height offset when Enter accepts it; this
    // filter is installed after the field convention's, so it runs first.
    Edittnum->installEventFilter(this);

    // The ids are the values spindleDirection() returns, and values() compares with 1 for reverse,
    // so the ids cannot be changed on their own.
    m_direction = new QButtonGroup(this);
    m_direction->addButton(RGSdirForward, 0);
    m_direction->addButton(RGSdirReverse, 1);
    auto *dirBox = new QVBoxLayout(RGSdir);
    dirBox->addWidget(RGSdirForward);
    dirBox->addWidget(RGSdirReverse);

    auto *buttons = pelvane::gcodeops::okCancelRow(Butok, ButCan);
    // Qt makes the push buttons of a dialog auto-default, so Enter in a field could press one.
    // With that off, Enter stays free for the field steps.
    Butok->setAutoDefault(false);
    ButCan->setAutoDefault(false);

    auto *side = new QVBoxLayout;
    side->addWidget(RGSdir);
    side->addWidget(CBoxCoolnt);
    side->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(side);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    pelvane::gcodeops::setTabChain({Editseqn, Edittnum, Edithgtoff, EditWofs, EditSspd, Editsx, EditSy, Butok, ButCan,
                                    RGSdirForward, RGSdirReverse, CBoxCoolnt});

    connect(Butok, &QPushButton::clicked, this, &TFrmTstrt::ButokClick);
    connect(ButCan, &QPushButton::clicked, this, &QDialog::reject);

    m_settings.addChecked("CBoxCoolnt.Checked", CBoxCoolnt);
    m_settings.restore();
}

int TFrmTstrt::spindleDirection() const { return m_direction->checkedId(); }

void TFrmTstrt::setSpindleDirection(int index)
{
    // button() gives null for an index without a button, such as -1, and the code below then
    // clears the choice.
    if (QAbstractButton *b = m_direction->button(index)) {
        b->setChecked(true);
        return;
    }
    // No selection: an exclusive group only lets go with exclusiveness off.
    m_direction->setExclusive(false);
    for (QAbstractButton *b : m_direction->buttons())
        b->setChecked(false);
    // Without this both directions could be selected at once.
    m_direction->setExclusive(true);
}

// Takes the texts as typed and checks nothing; the checking is done by ButokClick. With no
// direction selected, reverse is false.
pelvane::gcodeops::ToolStartInput TFrmTstrt::values() const
{
    pelvane::gcodeops::ToolStartInput in;
    in.sequence = Editseqn->text();
    in.tool = Edittnum->text();
    in.height = Edithgtoff->text();
    in.workOffset = EditWofs->text();
    in.speed = EditSspd->text();
    in.startX = Editsx->text();
    in.startY = EditSy->text();
    in.reverse = spindleDirection() == 1;
    in.coolant = CBoxCoolnt->isChecked();
    return in;
}

// A direction chosen earlier is kept and only a missing one becomes Forward, while coolant is
// ticked again at every show, whatever restore() or the last use left.
void TFrmTstrt::FormShow()
{
    if (spindleDirection() < 0)
        setSpindleDirection(0);
    CBoxCoolnt->setChecked(true);
}

void TFrmTstrt::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TFrmTstrt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edittnum && pelvane::gcodeops::isEnterPress(event))
        toolNumberStep();
    return QDialog::eventFilter(watched, event);
}

void TFrmTstrt::toolNumberStep()
{
    // Tool 12 with an empty offset gives offset 12; an offset already typed, say 5, stays.
    if (pelvane::IsNumber(Edittnum->text()) && Edithgtoff->text().isEmpty())
        Edithgtoff->setText(Edittnum->text());
}

void TFrmTstrt::ButokClick()
{
    // OK replays the Enter step of every field, the tool number's included.
    toolNumberStep();
    // Comes after the fill, so that the check sees the height offset just copied.
    if (!m_fields.checkAll())
        return; // stays open with the red fields
    accept();
}
