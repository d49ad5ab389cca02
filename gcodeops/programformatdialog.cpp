/*
 * Lets the user pick 0 to 5 decimals and shows a sample number in that format. A change of the
 * spin box, each show and the end of the constructor all lead to SEFrmtChange, which redraws the
 * sample. The chosen number reaches the program's variable only through butokClick, while PFSetfmt
 * reads and restores the spin box itself.
 */
#include "gcodeops/programformatdialog.h"
#include "gcodeops/dialogwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvane::gcodeops {

// A subclass is needed because lineEdit() is a protected member of Qt's spin box base.
ArrowSpinBox::ArrowSpinBox(QWidget *parent) : QSpinBox(parent)
{
    lineEdit()->setReadOnly(true); // the arrows still work
}

// decPlaces is held by reference, so the variable must outlive the dialog.
TFrmProFrm::TFrmProFrm(int &decPlaces, QWidget *parent)
    : QDialog(parent),
      STxtFrmt(named<QLabel>("STxtFrmt", this)),
      Lblfrm(named<QLabel>("Lblfrm", QStringLiteral("Specify the number of places to the right of the decimal point"),
                           this)),
      SEFrmt(named<ArrowSpinBox>("SEFrmt", this)),
      butok(named<QPushButton>("butok", QStringLiteral("&OK"), this)),
      Butcncl(named<QPushButton>("Butcncl", QStringLiteral("&Cancel"), this)),
      LblStat(named<QLabel>("LblStat", this)),
      m_decPlaces(decPlaces),
      PFSetfmt(this, QStringLiteral("FrmProFrm"), QStringLiteral("Pelvane Mill"))
{
    setObjectName(QStringLiteral("FrmProFrm"));
    setWindowTitle(QStringLiteral("Program Format"));

    STxtFrmt->setAlignment(Qt::AlignCenter);
    STxtFrmt->setFrameShape(QFrame::Panel);
    STxtFrmt->setFrameShadow(QFrame::Sunken);
    Lblfrm->setWordWrap(true);
    LblStat->setWordWrap(true);
    LblStat->setFrameShape(QFrame::Panel);
    LblStat->setFrameShadow(QFrame::Sunken);
    // These limits, the six samples in SEFrmtChange and the 0 and 5 given to addInt belong
    // together; a wider range needs all three changed.
    SEFrmt->setRange(0, 5);
    SEFrmt->setValue(4);

    auto *buttons = okCancelRow(butok, Butcncl);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(STxtFrmt);
    layout->addWidget(Lblfrm);
    layout->addWidget(SEFrmt);
    layout->addLayout(buttons);
    layout->addWidget(LblStat);

    connect(SEFrmt, &QSpinBox::valueChanged, this, [this] { SEFrmtChange(); });
    connect(butok, &QPushButton::clicked, this, [this] { butokClick(); });
    connect(Butcncl, &QPushButton::clicked, this, &QDialog::reject);

    PFSetfmt.addInt(QStringLiteral("SEFrmt.Value"), [this] { return SEFrmt->value(); },
                    [this](int v) { SEFrmt->setValue(v); }, 0, 5);
    PFSetfmt.restore();
    // Needed when the value is still 4 after restore(): valueChanged does not fire for an
    // unchanged value, and the sample would stay blank.
    SEFrmtChange();
}

void TFrmProFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmProFrm::FormShow()
{
    LblStat->setText(QStringLiteral("Specifies the decimal format for program modification routines (Mirror, Translate)"));
    SEFrmtChange();
}

void TFrmProFrm::SEFrmtChange()
{
    static const char *const samples[] = {"1234", "1234.0", "1234.00", "1234.000", "1234.0000", "1234.00000"};
    const int v = SEFrmt->value();
    if (v >= 0 && v <= 5)
        STxtFrmt->setText(QString::fromLatin1(samples[v]));
}

void TFrmProFrm::butokClick()
{
    // An empty box counts as 0 decimals.
    if (SEFrmt->cleanText().isEmpty())
        SEFrmt->setValue(0);
    m_decPlaces = SEFrmt->value();
    accept();
}

// The result of exec() is not needed, since OK has already written the number through the
// reference.
void MnuDecPreClick(TFrmProFrm &dialog) { dialog.exec(); }

} // namespace pelvane::gcodeops
