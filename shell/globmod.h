#pragma once
#include <QString>

// Program-wide state of the editor program, shared by its windows and commands.
namespace Globmod {

inline int Language = 0;        // 1 English, 2 German, 3 Italian; 0 until the first activation
inline bool MetricLang = false; // true for German and Italian
inline int DecPlaces = 0;       // decimals of rewritten numbers, 0..5
inline QString AppTitle;        // "Pelvane Mill" from the first activation on
inline QString HistFile;        // transfer history file
inline QString ControlFile;     // control file of the generator bar
inline int ComClientOn = 0;
inline int RemoteOn = 0;
inline QString TsChar;          // tool-sheet character, at most one
inline bool FirstActivate = false;
inline int CadMode = 0;         // what the DXF import window picks for: 1 drill points, 2 milling

inline const QString kAppTitle = QStringLiteral("Pelvane Mill");

} // namespace Globmod
