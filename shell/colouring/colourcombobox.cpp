/*
 * Offers colours as swatches and keeps the colour itself as item data, so reading and setting the
 * selection do not depend on an entry's text. The constructor fills in the standard colours;
 * setSelectedColor() looks for a match and extends the list when there is none.
 */
#include "shell/colouring/colourcombobox.h"

#include "shell/colouring/syntaxcolours.h"

#include <QPainter>
#include <QPixmap>

namespace pelvane {

namespace {
struct Named
{
    std::uint32_t bgr;
    const char *name;
};
const Named kStandard[] = {
    {0x000000, "Black"},  {0x000080, "Maroon"}, {0x008000, "Green"},   {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"}, {0x808000, "Teal"},    {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FF00, "Lime"},    {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},   {0xFFFFFF, "White"},
};

QIcon swatch(const QColor &c)
{
    QPixmap pm(24, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // drawRect paints one pixel beyond the given size, so 23 by 11 frames the whole 24 by 12
    // pixmap.
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}
} // namespace

ColourComboBox::ColourComboBox(QWidget *parent) : QComboBox(parent)
{
    for (const Named &n : kStandard) {
        const QColor c = fromBgr(n.bgr);
        addItem(swatch(c), QString::fromLatin1(n.name), c);
    }
    setCurrentIndex(0);
}

QColor ColourComboBox::selectedColor() const
{
    if (currentIndex() < 0)
        return QColor(Qt::black);
    return itemData(currentIndex()).value<QColor>();
}

void ColourComboBox::setSelectedColor(const QColor &colour)
{
    // QColor's == also compares alpha and colour model, so the colour is reduced to opaque RGB;
    // otherwise one already in the list could be missed and added twice.
    const QColor c = colour.isValid() ? QColor(colour.rgb()) : QColor(Qt::black);
    for (int i = 0; i < count(); ++i)
        if (itemData(i).value<QColor>() == c) {
            setCurrentIndex(i);
            return;
        }
    addItem(swatch(c), c.name(), c);
    setCurrentIndex(count() - 1);
}

} // namespace pelvane
