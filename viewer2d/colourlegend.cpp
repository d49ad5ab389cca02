/*
 * Builds the whole legend dialog in the constructor: one grid row for each colour, with a tool
 * number on the left and the colour's name painted in that colour on the right, and an OK button
 * below. The dialog keeps no state of its own, so one instance can be run again and again.
 */
#include "viewer2d/colourlegend.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace pelvane::viewer2d {

ColourLegend::ColourLegend(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmClrleg"));
    setWindowTitle(QStringLiteral("Color Legend"));
    resize(174, 231);
    auto *grid = new QGridLayout(this);
    // The legend names "Green" in lime although the plot draws $008000.
    const struct {
        const char *name;
        QColor colour;
    } rows[] = {{"White", Qt::white},        {"Red", Qt::red},       {"Green", QColor(0, 255, 0)},
                {"Blue", Qt::blue},          {"Aqua", Qt::cyan},     {"Magenta", Qt::magenta},
                {"Yellow", Qt::yellow}};
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new QLabel(QStringLiteral("Tool %1").arg(row + 1), this), row, 0);
        auto *name = new QLabel(QString::fromLatin1(r.name), this);
        name->setObjectName(QStringLiteral("Colour%1").arg(row + 1));
        QPalette p = name->palette();
        p.setColor(QPalette::WindowText, r.colour);
        p.setColor(QPalette::Window, Qt::black); // white and yellow need a dark ground to be seen
        // Without this the label would not paint its Window colour, and the black ground would be
        // missing.
        name->setAutoFillBackground(true);
        name->setPalette(p);
        grid->addWidget(name, row, 1);
        ++row;
    }
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // row is 7 after the loop, so the button lands below the seven colour rows, across both
    // columns.
    grid->addWidget(ok, row, 0, 1, 2, Qt::AlignHCenter);
}

} // namespace pelvane::viewer2d
