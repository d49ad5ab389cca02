#pragma once
#include <QColor>
#include <cstdint>

namespace pelvane {

// The eight syntax colours of the editor program, one per line class.
extern QColor ClrComment; // class 1
extern QColor ClrZ;       // class 2
extern QColor ClrM;       // class 3
extern QColor ClrT;       // class 4
extern QColor ClrO;       // class 5
extern QColor ClrG1;      // class 7
extern QColor ClrOtherG;  // class 8
extern QColor ClrOther;   // class 0 and any other number

// The built-in defaults (the main window's creation calls this first).
void setDefaultSyntaxColours();
// The colour of a class (what the parser's class font takes).
QColor classColour(int classNo);
// True when all eight read 0 (black): the start-up then takes the defaults again.
bool allSyntaxColoursZero();

// Colours as the system's own settings hold them: $00BBGGRR.
QColor fromBgr(std::uint32_t bgr);
std::uint32_t toBgr(const QColor &c);

} // namespace pelvane
