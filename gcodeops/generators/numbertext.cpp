/*
 * Adapts the shared number conversion and formatting functions to QString.
 */
#include "gcodeops/generators/numbertext.h"
#include "gcodeops/numberformat.h"

namespace pelvane::gcodeops {

std::optional<double> numberValue(const QString &text)
{
    // Kept in a named variable because the string_view only points into these bytes.
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    if (!tryConvertNumber(std::string_view(bytes.constData(), bytes.size()), value))
        return std::nullopt;
    return value;
}

QString formatGeneral(double value, int precision)
{
    return QString::fromStdString(FormatGeneral(value, precision));
}

} // namespace pelvane::gcodeops
