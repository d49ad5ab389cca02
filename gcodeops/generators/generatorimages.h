#pragma once
#include <QIcon>
#include <QList>
#include <QWidget>

namespace pelvane::gcodeops {

// The main image list of the generator bar, by icon index: 0 start, 2 stop,
// 3 import, 4 bolt circle, 5 grid, 6 counter-clockwise radius, 7 clockwise
// radius, 8 pocket, 9 boss, 10 thread mill, 16 user section, 17 end; the other
// indices are empty icons. Drawn in one style: white line art on the bar's grey.
QList<QIcon> generatorImages();

// The picture of the Drill dialog: the chosen canned cycle drawn in section
// (rapid plane, retract plane, depth and the tool's motion).
class DrillCyclePicture : public QWidget
{
    Q_OBJECT
public:
    explicit DrillCyclePicture(QWidget *parent = nullptr);
    void setCycle(int position);
    int cycle() const { return m_cycle; }
    QSize sizeHint() const override { return {150, 220}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_cycle = 0;
};

} // namespace pelvane::gcodeops
