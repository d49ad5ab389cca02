#pragma once
// Serial port numbers ("Direct to COM" + n) and the devices they name on Linux.
#include <QList>
#include <QString>

class QSettings;

namespace pelvane::serial {

constexpr int kHighestPortNumber = 50;

enum class Parity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class SoftwareFlow { None, Receive, Transmit, Both }; // swfNone, swfReceive, swfTransmit, swfBoth

// The settings of the serial port; defaults as the main window's port has them.
struct PortSettings
{
    int comNumber = 0; // 0: no port chosen yet
    int baud = 9600;
    Parity parity = Parity::Even;
    int dataBits = 7;
    int stopBits = 1;
    bool hwUseDtrDsr = false; // DTR/DSR flow has no termios form: only DTR is asserted
    bool hwUseRtsCts = false;
    SoftwareFlow softwareFlow = SoftwareFlow::Both;
    int xonChar = 17;
    int xoffChar = 19;
    bool dtr = true;
    bool rts = true;

    bool operator==(const PortSettings &) const = default;
};

// The device of port n: the setting Ports/COMn when set, else a USB or ACM adapter
// that took n as the first free number, else /dev/ttyS(n-1). Empty for n < 1.
QString devicePath(int comNumber, const QSettings &settings);
QString devicePath(int comNumber); // with the program's own settings

struct PortEntry
{
    int number = 0;
    QString device;
    QString label() const { return QStringLiteral("Direct to COM") + QString::number(number); }
};

// Every port 1 to 50 whose device exists, in number order.
QList<PortEntry> availablePorts(const QSettings &settings);
QList<PortEntry> availablePorts();

} // namespace pelvane::serial
