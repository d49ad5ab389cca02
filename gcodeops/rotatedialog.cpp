/*
 * Builds a form that takes one rotation angle and shows a picture of the turn, drawn in code. The
 * constructor creates the widgets, registers the angle field for checking and restores the window
 * placement. Each showing sets the captions again for the language and puts the focus in the
 * field. OK stores the angle in RotAngle and accepts only after the field check has passed, so a
 * caller reads RotAngle after an accepted result.
 */
#include "gcodeops/rotatedialog.h"
#include "gcodeops/dialogwidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace pelvane::gcodeops {

namespace {

// A part outline before and after a counter-clockwise turn about the origin.
QPixmap rotationPicture()
{
    QPixmap pm(120, 120);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the origin in the lower left of the picture. y still grows downwards, so points above
    // the axis have a negative y.
    p.translate(30, 90);
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(-25, 0, 85, 0);
    p.drawLine(0, 25, 0, -85);
    const QPolygonF part({{10, -5}, {60, -5}, {60, -25}, {10, -25}});
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawPolygon(part);
    // The turn is confined to the blue outline; the arc further down needs the unrotated axes
    // back.
    p.save();
    // With y pointing down a positive angle turns clockwise, so -40 shows a counter-clockwise
    // turn.
    p.rotate(-40);
    p.setPen(QPen(Qt::blue, 2));
    p.drawPolygon(part);
    p.restore();
    QPainterPath arc;
    // Path arcs count counter-clockwise from three o'clock, unlike rotate(): starting at 5 with a
    // sweep of 35 ends at 40 degrees, matching the turned outline.
    arc.arcMoveTo(QRectF(-45, -45, 90, 90), 5);
    arc.arcTo(QRectF(-45, -45, 90, 90), 5, 35);
    p.setPen(QPen(Qt::red, 1.5));
    p.drawPath(arc);
    const QPointF tip = arc.currentPosition();
    p.drawLine(tip, tip + QPointF(2, 7));
    p.drawLine(tip, tip + QPointF(7, 0));
    return pm;
}

} // namespace

TFrmRotate::TFrmRotate(int language, QWidget *parent)
    : QDialog(parent),
      Image1(named<QLabel>("Image1", this)),
      Label1(named<QLabel>("Label1", QStringLiteral("Rotate by :"), this)),
      Label2(named<QLabel>("Label2", QStringLiteral("Degrees"), this)),
      EditRotate(named<QLineEdit>("EditRotate", this)),
      Butok(named<QPushButton>("Butok", QStringLiteral("&OK"), this)),
      ButCancel(named<QPushButton>("ButCancel", QStringLiteral("&Cancel"), this)),
      m_language(language),
      m_settings(this, QStringLiteral("FrmRotate"), QStringLiteral("Pelvane Mill"))
{
    setObjectName(QStringLiteral("FrmRotate"));
    setWindowTitle(QStringLiteral("Rotate"));
    // Keeps a button from becoming the dialog's default merely because it has the focus.
    Butok->setAutoDefault(false);
    ButCancel->setAutoDefault(false);
    Image1->setPixmap(rotationPicture());

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(EditRotate, 1, 1);
    grid->addWidget(Label2, 1, 2);
    auto *buttons = okCancelRow(Butok, ButCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    setTabChain({EditRotate, Butok, ButCancel});

    m_fields.addNumber(EditRotate);
    connect(Butok, &QPushButton::clicked, this, [this] { ButokClick(); });
    connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_settings.restore(); // window position and size only
    FormShow();
}

void TFrmRotate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    EditRotate->setFocus();
}

void TFrmRotate::FormShow()
{
    // Language 2 has its own captions; other values, 3 included, get the English ones.
    if (m_language == 2) {
        setWindowTitle(QStringLiteral("Rotiere"));
        Label1->setText(QStringLiteral("Rotiere um:"));
        Label2->setText(QStringLiteral("Grad"));
        Butok->setText(QStringLiteral("&OK"));
        ButCancel->setText(QStringLiteral("&Abbruch"));
    } else {
        setWindowTitle(QStringLiteral("Rotate"));
        Label1->setText(QStringLiteral("Rotate by:"));
        Label2->setText(QStringLiteral("Degrees"));
        Butok->setText(QStringLiteral("&OK"));
        ButCancel->setText(QStringLiteral("&Cancel"));
    }
}

void TFrmRotate::ButokClick()
{
    if (!m_fields.checkAll())
        return; // a red field keeps the dialog open
    // Set before accept(), so the angle is in place when the caller sees the result. A text that
    // toNumber cannot convert counts as 0.
    RotAngle = toNumber(EditRotate->text()).value_or(0);
    accept();
}

} // namespace pelvane::gcodeops
