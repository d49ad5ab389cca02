/*
 * Translates COM numbers into Linux device paths and lists the ports present. Numbers are handed
 * out in three passes: settings first, then built-in UARTs on their standard numbers, then
 * adapters on whatever is left. The table is rebuilt on each use, so an adapter without a setting
 * can change its number as devices come and go.
 */
#include "platform/serial/portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>

namespace pelvane::serial {

namespace {

QString settingFor(int n, const QSettings &settings)
{
    // Trimmed so that an entry of blanks counts as not set.
    return settings.value(QStringLiteral("Ports/COM%1").arg(n)).toString().trimmed();
}

// COM numbers start at 1 and ttyS at 0: COM1 is /dev/ttyS0.
QString standardDevice(int n) { return QStringLiteral("/dev/ttyS%1").arg(n - 1); }

// Built-in UARTs that really exist; /dev/ttyS* nodes exist with or without hardware.
QStringList realStandardPorts()
{
    QStringList out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.systemLocation().startsWith(QLatin1String("/dev/ttyS")))
            out << info.systemLocation();
    return out;
}

// USB and ACM adapters in name order (ttyUSB2 before ttyUSB10).
QStringList adapters()
{
    QStringList out;
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are not regular files; QDir lists them only with the System filter.
    for (const QString &name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System))
        out << dev.absoluteFilePath(name);
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        auto split = [](const QString &s) {
            int i = s.size();
            while (i > 0 && s.at(i - 1).isDigit())
                --i;
            // Compares the prefix first, then the trailing number as an integer: "ttyUSB10" splits
            // into "ttyUSB" and 10. All ttyACM devices therefore come before ttyUSB.
            return std::pair(s.left(i), s.mid(i).toInt());
        };
        return split(a) < split(b);
    });
    return out;
}

// Number -> device for all numbers that name an existing device.
QMap<int, QString> portTable(const QSettings &settings)
{
    QMap<int, QString> table;
    QStringList mapped;
    for (int n = 1; n <= kHighestPortNumber; ++n) {
        const QString set = settingFor(n, settings);
        if (!set.isEmpty()) {
            table.insert(n, set);
            // A setting may be a symbolic link; recording its target too keeps that adapter from
            // getting a second number below.
            mapped << QFileInfo(set).canonicalFilePath() << set;
        }
    }
    const QStringList uarts = realStandardPorts();
    for (int n = 1; n <= kHighestPortNumber; ++n)
        if (!table.contains(n) && uarts.contains(standardDevice(n)))
            table.insert(n, standardDevice(n));
    int next = 1;
    for (const QString &adapter : adapters()) {
        if (mapped.contains(adapter))
            continue;
        // Continues from the last number given. With 1 and 3 taken, two adapters get 2 and 4.
        while (next <= kHighestPortNumber && table.contains(next))
            ++next;
        if (next > kHighestPortNumber)
            break;
        table.insert(next, adapter);
    }
    return table;
}

} // namespace

QString devicePath(int comNumber, const QSettings &settings)
{
    if (comNumber < 1)
        return QString();
    const QString set = settingFor(comNumber, settings);
    // A setting wins without any device scan, and also for numbers above kHighestPortNumber.
    if (!set.isEmpty())
        return set;
    const QMap<int, QString> table = portTable(settings);
    // An unassigned number still gets its standard name, so a path returned here need not exist.
    return table.value(comNumber, standardDevice(comNumber));
}

QString devicePath(int comNumber)
{
    QSettings settings;
    return devicePath(comNumber, settings);
}

QList<PortEntry> availablePorts(const QSettings &settings)
{
    QList<PortEntry> out;
    const QMap<int, QString> table = portTable(settings);
    for (auto it = table.begin(); it != table.end(); ++it)
        if (QFileInfo::exists(it.value()))
            out.append(PortEntry{it.key(), it.value()});
    return out;
}

QList<PortEntry> availablePorts()
{
    QSettings settings;
    return availablePorts(settings);
}

} // namespace pelvane::serial
