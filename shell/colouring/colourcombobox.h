#pragma once
#include <QColor>
#include <QComboBox>

namespace pelvane {

// A drop-down list of colour swatches. The list offers the sixteen standard
// colours, black first; a colour set from outside the list is added to it.
class ColourComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor)
public:
    explicit ColourComboBox(QWidget *parent = nullptr);

    QColor selectedColor() const; // black when nothing is selected
    void setSelectedColor(const QColor &colour);
    bool firstEntrySelected() const { return currentIndex() == 0; }
};

} // namespace pelvane
