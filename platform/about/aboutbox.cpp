/*
 * Lays out an About window and keeps its texts in m_texts, apart from the labels that show them.
 * setTexts stores a set and applies it, and each showing applies the stored set again. A click on
 * the address label is caught by the event filter and handed to the desktop. OK only hides the
 * window, so one box can serve many showings.
 */
#include "platform/about/aboutbox.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvane {

AboutBox::AboutBox(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("About"));
    resize(307, 244);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    outer->addWidget(panel);
    auto *grid = new QGridLayout(panel);
    m_icon = new QLabel(panel);
    m_icon->setFixedSize(38, 41);
    m_icon->setScaledContents(true);
    m_icon->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_icon, 0, 0, 3, 1, Qt::AlignTop);
    m_product = new QLabel(panel);
    m_version = new QLabel(panel);
    m_maker = new QLabel(panel);
    grid->addWidget(m_product, 0, 1, 1, 2);
    grid->addWidget(m_version, 1, 1, 1, 2);
    grid->addWidget(m_maker, 2, 1, 1, 2);
    m_online = new QLabel(QStringLiteral("Online :"), panel);
    m_url = new QLabel(panel);
    m_url->setStyleSheet(QStringLiteral("color: blue"));
    m_url->setCursor(Qt::PointingHandCursor);
    // QLabel has no plain click signal, so its mouse events are watched through eventFilter.
    m_url->installEventFilter(this);
    grid->addWidget(m_online, 3, 1);
    grid->addWidget(m_url, 3, 2);
    m_notice = new QLabel(panel);
    grid->addWidget(m_notice, 4, 0, 1, 3);
    auto *scroll = new QScrollArea(panel);
    scroll->setFixedHeight(65);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the comments label follow the width of the scroll area, so that its word wrap takes
    // effect and vertical scrolling is enough.
    scroll->setWidgetResizable(true);
    m_comments = new QLabel(scroll);
    m_comments->setWordWrap(true);
    m_comments->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont small = m_comments->font();
    small.setPointSize(7);
    m_comments->setFont(small);
    m_comments->setStyleSheet(QStringLiteral("color: black"));
    scroll->setWidget(m_comments);
    grid->addWidget(scroll, 5, 0, 1, 3);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this, ok] {
        // OK hides the box (it is kept for the next showing).
        ok->setText(QStringLiteral("&OK"));
        accept();
    });
    outer->addWidget(ok, 0, Qt::AlignHCenter);
}

// QIcon may deliver a smaller pixmap than asked for; the label's scaled contents stretch it to the
// fixed size.
void AboutBox::setProgramIcon(const QIcon &icon) { m_icon->setPixmap(icon.pixmap(38, 41)); }

void AboutBox::setTexts(const AboutTexts &texts)
{
    m_texts = texts;
    applyTexts();
}

QString AboutBox::url() const { return m_url->text(); }

// The one place where the program's texts reach the labels, so a new member of AboutTexts that is
// to be shown needs a line here.
void AboutBox::applyTexts()
{
    m_product->setText(m_texts.productName);
    m_version->setText(m_texts.version);
    m_maker->setText(m_texts.maker);
    m_url->setText(m_texts.url);
    m_notice->setText(m_texts.notice);
    m_comments->setText(m_texts.comments);
}

void AboutBox::openUrl() { QDesktopServices::openUrl(QUrl(m_url->text())); }

void AboutBox::showEvent(QShowEvent *e)
{
    // Comes before the base handler, so a label text changed since the last showing is replaced by
    // the stored one.
    applyTexts();
    QDialog::showEvent(e);
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The release of any mouse button counts as a click. Returning true ends the event here, so
    // the label itself does not get it.
    if (watched == m_url && event->type() == QEvent::MouseButtonRelease) {
        openUrl();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pelvane
