/*
 * Builds the Find, Replace and Go to Line dialogs anew on each call, fills their widgets from the
 * caller's values and runs them modally. Find and Replace share one builder that differs only in
 * the replace widgets and titles. The caller's values are written back only after OK, so Cancel
 * leaves them untouched. No search runs here; a true result just says that the new values are in
 * place.
 */
#include "platform/editor/searchdialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelvane {

namespace {
QDialogButtonBox *okCancelButtons(QDialog &dlg)
{
    // The box has no parent yet; the caller's layout hands it to the dialog.
    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    return buttons;
}
} // namespace

bool runSearchDialog(QWidget *parent, EditorControl::SearchOptions &o, SearchDialogKind kind)
{
    const bool replacing = kind == SearchDialogKind::Replace;
    QDialog dlg(parent);
    dlg.setObjectName(replacing ? "ReplaceDialog" : "FindDialog");
    dlg.setWindowTitle(replacing ? "Replace Text" : "Find Text");
    auto form = new QFormLayout;
    auto findEdit = new QLineEdit(o.findText);
    findEdit->setObjectName("FindText");
    form->addRow("Text to find:", findEdit);
    // The dialog owns the replace-only widgets also when finding, hidden.
    auto replaceEdit = new QLineEdit(o.replaceText, &dlg);
    replaceEdit->setObjectName("ReplaceText");
    if (replacing)
        form->addRow("Replace with:", replaceEdit);
    else
        replaceEdit->hide();
    auto caseBox = new QCheckBox("Case sensitive");
    caseBox->setChecked(o.caseSensitive);
    auto wholeBox = new QCheckBox("Whole words only");
    wholeBox->setChecked(o.wholeWords);
    auto backward = new QRadioButton("Backward");
    // Shown inverted: forward == false ticks Backward, as fromCaret == false ticks Entire scope.
    // Both are inverted again after OK.
    backward->setChecked(!o.forward);
    auto selection = new QCheckBox("Selected text only");
    selection->setChecked(o.selectionOnly);
    auto entire = new QCheckBox("Entire scope");
    entire->setChecked(!o.fromCaret);
    auto all = new QCheckBox("Replace all", &dlg);
    all->setObjectName("ReplaceAll");
    all->setChecked(o.replaceAll);
    if (!replacing)
        all->hide();
    auto buttons = okCancelButtons(dlg);
    // Installing the layout on the dialog makes it the parent of the widgets added, so they go
    // with it on return.
    auto layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    for (QWidget *w : std::initializer_list<QWidget *>{caseBox, wholeBox, backward, selection, entire})
        layout->addWidget(w);
    if (replacing)
        layout->addWidget(all);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    o.findText = findEdit->text();
    o.replaceText = replaceEdit->text();
    o.caseSensitive = caseBox->isChecked();
    o.wholeWords = wholeBox->isChecked();
    o.forward = !backward->isChecked();
    o.selectionOnly = selection->isChecked();
    o.fromCaret = !entire->isChecked();
    // A plain Find stores false here, even when an earlier Replace had left the option set.
    o.replaceAll = replacing && all->isChecked();
    return true;
}

bool runGotoLineDialog(QWidget *parent, int &lineNumber, int lastLine)
{
    QDialog dlg(parent);
    dlg.setObjectName("GotoLineDialog");
    dlg.setWindowTitle("Go to Line Number");
    auto spin = new QSpinBox;
    spin->setObjectName("LineNumber");
    spin->setRange(1, lastLine);
    // Numbers count from 1, and lastLine must be at least 1 for a valid range. With lastLine 40, a
    // start of 0 shows 1 and 75 shows 40.
    spin->setValue(std::clamp(lineNumber, 1, lastLine));
    auto buttons = okCancelButtons(dlg);
    auto form = new QFormLayout(&dlg);
    form->addRow("Enter new line number:", spin);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    lineNumber = spin->value();
    return true;
}

} // namespace pelvane
