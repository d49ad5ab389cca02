#pragma once
// The Program menu's coordinate commands, one call per menu item. Each runs on
// the editor's program as one undo step; a number that does not convert stops
// the command, keeps the lines rewritten before it and throws ConversionError,
// whose text the default error box shows.
class QWidget;

namespace pelvane {
class EditorControl;
}

namespace pelvane::gcodeops {

// Program > Unit Conversion > English to Metric (EnglishtoMetric1).
void EnglishtoMetric1Click(EditorControl &memo, int decPlaces);
// Program > Unit Conversion > Metric to English (MetrictoEnglish1).
void MetrictoEnglish1Click(EditorControl &memo, int decPlaces);
// Program > Scaling (ProgramScaling1): the Scaling dialog, then the rewrite of
// each axis whose value is not 0; nothing after Cancel or with all three 0.
void ProgramScaling1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces);
// Program > Translation (ProgramTranslation1): the same with offsets.
void ProgramTranslation1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces);
// Program > Rotation (ProgramRotation1): the Rotate dialog, then the rotation
// unless it was cancelled.
void ProgramRotation1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces);

} // namespace pelvane::gcodeops
