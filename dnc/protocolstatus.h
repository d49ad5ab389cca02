#pragma once
// The progress window of a running transfer, with its Cancel button.
#include <QDialog>

#include "platform/serial/transferframe.h"

class QLabel;
class QPushButton;

namespace pelvane::dnc {

class ProtocolStatusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProtocolStatusDialog(QWidget *parent = nullptr);

    void start(const serial::TransferReport &report); // shows the window, centred on the screen
    void update(const serial::TransferReport &report);
    void finish(const serial::TransferReport &report); // hides it

    QString fileText() const;
    QString bytesText() const;

signals:
    void cancelRequested();

private:
    QLabel *m_file, *m_direction, *m_bytes, *m_remaining, *m_block, *m_elapsed, *m_status;
    QPushButton *m_cancel;
};

} // namespace pelvane::dnc
