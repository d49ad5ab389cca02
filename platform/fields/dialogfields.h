#pragma once
#include <QObject>
#include <QPointer>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pelvane {

// Number text is always C-locale ("." as the decimal separator), whatever the
// user's locale. Accepted: optional sign, digits with an optional point
// ("12", "12.", ".5", "-1.25"), optional exponent ("1e5", "2.5E-3"), blanks
// around it. Rejected: empty, a lone ".", a decimal comma, inf/nan, hex, and
// values too large for a double.
bool IsNumber(const QString &text);
std::optional<double> toNumber(const QString &text); // nullopt when !IsNumber

// Posts one key press and release (Tab unless told) to the widget, handled after
// the current handler returns; a Tab moves the focus to the next control of the
// widget's window in tab order. Nothing is sent outside the program.
void PressKey(QWidget *target, int key = Qt::Key_Tab);

// The red mark of a field that failed its check. A red field is always empty.
void markFieldRed(QLineEdit *field);  // red background, text emptied
void clearFieldRed(QLineEdit *field); // back to the colour it had before
bool isFieldRed(const QLineEdit *field);

// The input convention of a dialog's fields, attached once per dialog:
//
//     m_fields.addNumber(ui.EditDepth);   // IsNumber
//     m_fields.addText(ui.EditCode);      // not empty
//     ...
//     void TFrmX::ButOKClick() { if (!m_fields.checkAll()) return; /* convert, store, accept() */ }
//
// In each field: any key first clears the red mark; Enter, when the field passes
// its check, is swallowed and the focus moves to the next field; when it fails,
// the field turns red and is emptied and the focus stays. Enter never reaches
// the dialog's default button from a field.
class DialogFields : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<bool(const QString &)>;

    explicit DialogFields(QObject *parent = nullptr);

    void addNumber(QLineEdit *field);                  // check: IsNumber
    void addText(QLineEdit *field);                    // check: not empty
    void addField(QLineEdit *field, Check check);      // any other check

    // The Enter step on one field without moving the focus; true when it passed.
    bool enterStep(QLineEdit *field);
    // The OK step: the Enter step of every field in the order added; true when
    // no field is red afterwards. A dialog stays open when this is false.
    bool checkAll();
    bool anyRed() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field
    {
        QPointer<QLineEdit> edit;
        Check check;
    };
    const Field *find(const QObject *edit) const;
    std::vector<Field> m_fields;
};

} // namespace pelvane
