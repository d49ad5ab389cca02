/*
 * Shows the report of a running transfer in a small window that does not block the program. One
 * window serves one transfer after another: start fills and shows it, update refreshes the fields
 * and finish hides it. The Cancel button only emits a signal; stopping the transfer is left to
 * whoever is connected.
 */
#include "dnc/protocolstatus.h"

#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dnc/asciiprotocol.h"

namespace pelvane::dnc {

ProtocolStatusDialog::ProtocolStatusDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Protocol Status"));
    setModal(false);
    auto *form = new QFormLayout;
    auto add = [&](const QString &label) {
        auto *value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, value);
        return value;
    };
    m_direction = add(QStringLiteral("Protocol:"));
    m_file = add(QStringLiteral("File name:"));
    m_bytes = add(QStringLiteral("Bytes transferred:"));
    m_remaining = add(QStringLiteral("Bytes remaining:"));
    m_block = add(QStringLiteral("Block:"));
    m_elapsed = add(QStringLiteral("Elapsed time:"));
    m_status = add(QStringLiteral("Status:"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &ProtocolStatusDialog::cancelRequested);
    setMinimumWidth(380);
}

void ProtocolStatusDialog::start(const serial::TransferReport &report)
{
    // finish left the button disabled, so it is enabled again for the next transfer.
    m_cancel->setEnabled(true);
    update(report);
    // The size must be settled before the move, which centres the window by its own rectangle.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

// Hides QWidget::update, so a plain repaint of this window has to name the base class.
void ProtocolStatusDialog::update(const serial::TransferReport &r)
{
    m_direction->setText(r.transmit ? QStringLiteral("ASCII send") : QStringLiteral("ASCII receive"));
    m_file->setText(QFile::decodeName(r.fileName.c_str()));
    m_bytes->setText(QString::number(r.bytesTransferred));
    // Added line-end bytes can push the count below zero, so it is cut off at 0. A receive has no
    // known length and leaves the field blank.
    m_remaining->setText(r.transmit ? QString::number(std::max(0LL, r.bytesRemaining)) : QString());
    m_block->setText(QString::number(r.blockNumber));
    const long long seconds = r.elapsedTicks * serial::kTickMs / 1000;
    // Minutes are not split into hours: 125 seconds show as 2:05 and 3700 as 61:40.
    m_elapsed->setText(QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    m_status->setText(r.error != 0 ? QString::fromStdString(errorText(r.error)) : QStringLiteral("OK"));
}

void ProtocolStatusDialog::finish(const serial::TransferReport &report)
{
    update(report);
    m_cancel->setEnabled(false);
    hide();
}

QString ProtocolStatusDialog::fileText() const { return m_file->text(); }
QString ProtocolStatusDialog::bytesText() const { return m_bytes->text(); }

} // namespace pelvane::dnc
