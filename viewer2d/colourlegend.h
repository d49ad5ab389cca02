#pragma once
// The colour legend: which colour each tool's moves are drawn in.
#include <QDialog>

namespace pelvane::viewer2d {

class ColourLegend : public QDialog
{
    Q_OBJECT
public:
    explicit ColourLegend(QWidget *parent = nullptr);
};

} // namespace pelvane::viewer2d
