/*
 * Serves two commands with one form of three number fields: m_scaleMode chooses the scaling or the
 * translation captions, while the fields, their checks and the results are the same. The
 * constructor registers the fields with m_fields, and butOKClick stores the three values only when
 * the whole set passes. In translation mode XFactor, YFactor and ZFactor hold offsets. After
 * Cancel they keep their initial 0.
 */
#include "gcodeops/scaledialog.h"
#include "gcodeops/dialogwidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelvane::gcodeops {

TFrmScale::TFrmScale(int scaleMode, int language, QWidget *parent)
    : QDialog(parent),
      mxlbl(named<QLabel>("mxlbl", this)),
      MYlbl(named<QLabel>("MYlbl", this)),
      MZlbl(named<QLabel>("MZlbl", this)),
      MXEdit(named<QLineEdit>("MXEdit", this)),
      MYEdit(named<QLineEdit>("MYEdit", this)),
      MZEdit(named<QLineEdit>("MZEdit", this)),
      butOK(named<QPushButton>("butOK", QStringLiteral("&OK"), this)),
      ButCan(named<QPushButton>("ButCan", QStringLiteral("&Cancel"), this)),
      m_scaleMode(scaleMode),
      m_language(language),
      m_settings(this, QStringLiteral("FrmScale"), QStringLiteral("Pelvane Mill"))
{
    setObjectName(QStringLiteral("FrmScale"));
    setWindowTitle(QStringLiteral("Scaling"));
    // Keeps a button from becoming the dialog's default merely because it has the focus.
    butOK->setAutoDefault(false);
    ButCan->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(mxlbl, 0, 0);
    grid->addWidget(MXEdit, 0, 1);
    grid->addWidget(MYlbl, 1, 0);
    grid->addWidget(MYEdit, 1, 1);
    grid->addWidget(MZlbl, 2, 0);
    grid->addWidget(MZEdit, 2, 1);
    auto *buttons = okCancelRow(butOK, ButCan);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setTabChain({MXEdit, MYEdit, MZEdit, butOK, ButCan});

    m_fields.addNumber(MXEdit);
    m_fields.addNumber(MYEdit);
    m_fields.addNumber(MZEdit);
    connect(butOK, &QPushButton::clicked, this, [this] { butOKClick(); });
    connect(ButCan, &QPushButton::clicked, this, &QDialog::reject); // Esc also rejects
    m_settings.restore(); // window position and size only
    // The axis labels are created without text and get their first captions here.
    FormShow();
}

void TFrmScale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // Each showing starts in the X field, whichever field had the focus before.
    MXEdit->setFocus();
}

void TFrmScale::FormShow()
{
    // Languages other than 2 get the English labels, just as modes other than 1 get the
    // translation captions.
    const bool german = m_language == 2;
    if (m_scaleMode == 1) {
        setWindowTitle(QStringLiteral("Scaling"));
        mxlbl->setText(german ? QStringLiteral("X Achsen Skalierwert") : QStringLiteral("X Axis Scale Value"));
        MYlbl->setText(german ? QStringLiteral("Y Achsen Skalierwert") : QStringLiteral("Y Axis Scale Value"));
        MZlbl->setText(german ? QStringLiteral("Z Achsen Skalierwert") : QStringLiteral("Z Axis Scale Value"));
    } else {
        setWindowTitle(QStringLiteral("Translation"));
        mxlbl->setText(german ? QStringLiteral("X Achsen Verschiebung") : QStringLiteral("X Translation Value"));
        MYlbl->setText(german ? QStringLiteral("Y Achsen Verschiebung") : QStringLiteral("Y Translation Value"));
        MZlbl->setText(german ? QStringLiteral("Z Achsen Verschiebung") : QStringLiteral("Z Translation Value"));
    }
}

void TFrmScale::butOKClick()
{
    // One failing field holds back all three values, so the members never mix new and old entries.
    if (!m_fields.checkAll())
        return; // a red field keeps the dialog open
    // Entries of 2, 0 and 1.5 arrive as XFactor 2, YFactor 0 and ZFactor 1.5; the 0 leaves Y out
    // of the command.
    XFactor = toNumber(MXEdit->text()).value_or(0);
    YFactor = toNumber(MYEdit->text()).value_or(0);
    ZFactor = toNumber(MZEdit->text()).value_or(0);
    accept();
}

} // namespace pelvane::gcodeops
