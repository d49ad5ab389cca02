#include "viewer3d/aboutbox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvane::viewer3d {

const char *TAboutBox::NoticeText()
{
    return "Quorlin draws the tool path of a G-code part program in three dimensions so that it can be "
           "checked before it runs on a machine: rapid moves as dotted grey lines, feed moves and arcs in "
           "the colour of the tool, drill cycles with a mark above each hole. Turn, pan and zoom the view "
           "with the mouse and the buttons of the tool bar, and export the path as a DXF drawing.\n\n"
           "A backplot shows what the program says, not what the machine will do: offsets, tool "
           "compensation and the control's own cycles are not simulated. Always prove a new program "
           "on the machine with care.\n\n"
           "This program is provided as is, without any warranty. You use it at your own risk; the "
           "makers are not liable for damage to machines, tools, work pieces or anything else that "
           "results from its use.";
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    resize(307, 244);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setFixedSize(38, 41);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(38, 41));
    ProductName = new QLabel(panel);
    Version = new QLabel(panel);
    Label1 = new QLabel(panel);
    Label2 = new QLabel(QStringLiteral("Online :"), panel);
    Labelurl = new QLabel(panel);
    Labelurl->setStyleSheet(QStringLiteral("color: blue"));
    Labelurl->setCursor(Qt::PointingHandCursor);
    Labelurl->installEventFilter(this);
    Notice = new QLabel(panel);

    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(65);
    Comments = new QLabel;
    Comments->setWordWrap(true);
    Comments->setFixedWidth(225);
    QFont small = Comments->font();
    small.setPixelSize(8);
    Comments->setFont(small);
    Comments->setStyleSheet(QStringLiteral("color: black"));
    scroll->setWidget(Comments);
    scroll->setWidgetResizable(false);

    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->addWidget(ProductName);
    names->addWidget(Version);
    top->addLayout(names, 1);
    auto *online = new QHBoxLayout;
    online->addWidget(Label2);
    online->addWidget(Labelurl, 1);
    auto *inside = new QVBoxLayout(panel);
    inside->addLayout(top);
    inside->addWidget(Label1);
    inside->addLayout(online);
    inside->addWidget(Notice);
    inside->addWidget(scroll);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    outer->addWidget(OKButton, 0, Qt::AlignHCenter);
}

void TAboutBox::FormActivate()
{
    ProductName->setText(QString::fromLatin1(ProductNameText));
    Version->setText(QString::fromLatin1(VersionText));
    Label1->setText(QString::fromLatin1(MakerText));
    Labelurl->setText(QString::fromLatin1(WebAddress));
    Notice->setText(QString::fromLatin1(NoticeLine));
    Comments->setText(QString::fromLatin1(NoticeText()));
    Comments->adjustSize();
}

void TAboutBox::OKButtonClick() { hide(); }

void TAboutBox::LabelurlClick() { QDesktopServices::openUrl(QUrl(Labelurl->text())); }

void TAboutBox::showEvent(QShowEvent *event)
{
    // Texts are set whenever the box comes up (activation may not be reported
    // without a window manager).
    FormActivate();
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TAboutBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Labelurl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        LabelurlClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pelvane::viewer3d
