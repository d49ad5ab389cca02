#pragma once
// Where the viewer keeps its window placement and open-dialog values: the
// current user's settings of "Tarnwell Software" / "Skelmar", one group per window.
#include <QRect>
#include <QString>

namespace pelvane::viewer2d {

struct OpenDialogSettings {
    QString fileName, filter, initialDir;
};

// Placement of a window (left, top, width, height); fallback when none is stored.
QRect loadPlacement(const QString &window, const QRect &fallback);
void savePlacement(const QString &window, const QRect &placement);

OpenDialogSettings loadOpenDialog(const QString &window, const OpenDialogSettings &fallback);
void saveOpenDialog(const QString &window, const OpenDialogSettings &values);

} // namespace pelvane::viewer2d
