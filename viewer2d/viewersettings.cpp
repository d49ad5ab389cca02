/*
 * Keeps a window's placement and its open-dialog values in the viewer's settings, grouped by the
 * window's key. Each function opens the store afresh, and the load and save functions of a pair
 * must use the same key names.
 */
#include "viewer2d/viewersettings.h"

#include <QSettings>

namespace pelvane::viewer2d {

namespace {
// The viewer's store (organisation and application); a shared settings layer
// can take over in this one file.
QSettings store() { return QSettings(QStringLiteral("Tarnwell Software"), QStringLiteral("Skelmar")); }
} // namespace

QRect loadPlacement(const QString &window, const QRect &fallback)
{
    QSettings s = store();
    s.beginGroup(window);
    const QRect r(s.value("Left", fallback.x()).toInt(), s.value("Top", fallback.y()).toInt(),
                  s.value("Width", fallback.width()).toInt(), s.value("Height", fallback.height()).toInt());
    // Each missing value is filled in singly, but a width or height of zero or less, which is also
    // what unreadable text gives, drops the whole stored rectangle, position included.
    return r.width() > 0 && r.height() > 0 ? r : fallback;
}

void savePlacement(const QString &window, const QRect &r)
{
    QSettings s = store();
    s.beginGroup(window);
    s.setValue("Left", r.x());
    s.setValue("Top", r.y());
    s.setValue("Width", r.width());
    s.setValue("Height", r.height());
}

OpenDialogSettings loadOpenDialog(const QString &window, const OpenDialogSettings &fallback)
{
    QSettings s = store();
    // The slash nests this group inside the window's own, apart from the placement values.
    s.beginGroup(window + "/ODlg");
    return {s.value("FileName", fallback.fileName).toString(), s.value("Filter", fallback.filter).toString(),
            s.value("InitialDir", fallback.initialDir).toString()};
}

void saveOpenDialog(const QString &window, const OpenDialogSettings &v)
{
    QSettings s = store();
    s.beginGroup(window + "/ODlg");
    s.setValue("FileName", v.fileName);
    s.setValue("Filter", v.filter);
    s.setValue("InitialDir", v.initialDir);
}

} // namespace pelvane::viewer2d
