#pragma once
#include <QIcon>

namespace pelvane::cad {
// The tool-bar picture of a kit command, drawn here (no image files).
QIcon commandIcon(int command);
} // namespace pelvane::cad
