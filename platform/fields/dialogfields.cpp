#include "platform/fields/dialogfields.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace pelvane {

namespace {
// The palette a field had before it was marked, to give it back unchanged
// (a read-only silver field stays silver).
constexpr char kSavedPalette[] = "pelvaneUnmarkedPalette";
const QColor kRed(255, 0, 0);
} // namespace

std::optional<double> toNumber(const QString &text)
{
    // The pattern keeps out what strtod-like conversions also take (inf, nan,
    // hex, "1,5"), so such text never reaches a program as a number.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    const QByteArray bytes = t.toLatin1();
    const char *first = bytes.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    const auto [end, ec] = std::from_chars(first, bytes.constData() + bytes.size(), value);
    if (ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsNumber(const QString &text) { return toNumber(text).has_value(); }

void PressKey(QWidget *target, int key)
{
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void markFieldRed(QLineEdit *field)
{
    if (!isFieldRed(field)) {
        field->setProperty(kSavedPalette, QVariant::fromValue(field->palette()));
        QPalette p = field->palette();
        p.setColor(QPalette::Base, kRed);
        field->setPalette(p);
    }
    field->clear();
}

void clearFieldRed(QLineEdit *field)
{
    if (!isFieldRed(field))
        return;
    const QVariant saved = field->property(kSavedPalette);
    field->setPalette(saved.isValid() ? saved.value<QPalette>() : QPalette());
    field->setProperty(kSavedPalette, QVariant());
}

bool isFieldRed(const QLineEdit *field)
{
    return field->palette().color(QPalette::Base) == kRed;
}

DialogFields::DialogFields(QObject *parent) : QObject(parent) {}

void DialogFields::addNumber(QLineEdit *field) { addField(field, IsNumber); }

void DialogFields::addText(QLineEdit *field)
{
    addField(field, [](const QString &t) { return !t.isEmpty(); });
}

void DialogFields::addField(QLineEdit *field, Check check)
{
    m_fields.push_back({field, std::move(check)});
    field->installEventFilter(this);
}

const DialogFields::Field *DialogFields::find(const QObject *edit) const
{
    for (const Field &f : m_fields)
        if (f.edit == edit)
            return &f;
    return nullptr;
}

bool DialogFields::enterStep(QLineEdit *field)
{
    const Field *f = find(field);
    if (!f)
        return true;
    if (f->check(field->text()))
        return true;
    markFieldRed(field);
    return false;
}

bool DialogFields::checkAll()
{
    // Focus moves are not replayed here: after OK they would only wander.
    for (const Field &f : m_fields)
        if (f.edit)
            enterStep(f.edit);
    return !anyRed();
}

bool DialogFields::anyRed() const
{
    for (const Field &f : m_fields)
        if (f.edit && isFieldRed(f.edit))
            return true;
    return false;
}

bool DialogFields::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || !find(field))
        return false;
    clearFieldRed(field);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (enterStep(field))
        PressKey(field);
    return true; // Enter is the field's own; it never presses the default button
}

} // namespace pelvane
