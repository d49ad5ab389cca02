/*
 * Lets the user pick the editor's colours, with one combo box per row of kBoxes, and keeps the
 * picks in the settings. The constructor fills the boxes from the settings; takeColours() later
 * copies them into the editor and the syntax colour globals, after which the parser is told to
 * refresh. Apply and OK take that path after a conflict check, applyToEditor() without one.
 */
#include "shell/colouring/tfrmcolors.h"

#include "platform/editor/editorcontrol.h"
#include "shell/colouring/colourcombobox.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tmparser.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvane {

const char *const TFrmColors::kConflictCaption = "Background Color Conflict";
const char *const TFrmColors::kConflictText =
    "One of the selected colors is the same as the background color.\n"
    "Please change to a different color to accept the changes.";

namespace {
struct BoxSpec
{
    const char *name;
    const char *label;
    std::uint32_t defaultBgr; // set on activation when the box is at its first entry
    bool hasDefault;
};
// The row order must match the boxes array in the constructor and also gives the grid row.
// CCmboBack has no activation default, so a black background stays black.
const BoxSpec kBoxes[] = {
    {"CCmboBack", "BackGround Color:", 0x000000, false},
    {"CCmboCom", "Comments:", 0xFF00FF, true},
    {"CCmboZ", "Z codes:", 0x00FF00, true},
    {"CCmboT", "Tool codes:", 0x0000FF, true},
    {"CCmboO", "O codes:", 0xFFFF00, true},
    {"CCmboM", "M codes:", 0x00FFFF, true},
    {"CCmboG1", "G1,G2,G3 codes:", 0xFFFFFF, true},
    {"CCmboOtherG", "Other G codes:", 0x00FF00, true},
    {"CCmboOther", "Other codes:", 0xFFFFFF, true},
    {"CCmboSelClr", "Selection Color:", 0x800000, true},
    {"CCmboSelFg", "Selection Foreground Color:", 0xFFFFFF, true},
    {"CCmboFound", "Search Item Color:", 0x00FF00, true},
};
constexpr int kBoxCount = int(sizeof kBoxes / sizeof kBoxes[0]);
} // namespace

TFrmColors::TFrmColors(QWidget *parent)
    : QDialog(parent), m_settings(this, QStringLiteral("FrmColors"), QStringLiteral("Pelvane Mill"))
{
    setObjectName(QStringLiteral("FrmColors"));
    setWindowTitle(QStringLiteral("Editor Colors"));
    // Entry i is the member that receives the box of kBoxes[i]. A row added there without a member
    // here would leave a null pointer, which the loop below writes through.
    ColourComboBox **boxes[kBoxCount] = {&CCmboBack, &CCmboCom,    &CCmboZ,     &CCmboT,
                                         &CCmboO,    &CCmboM,      &CCmboG1,    &CCmboOtherG,
                                         &CCmboOther, &CCmboSelClr, &CCmboSelFg, &CCmboFound};
    auto *grid = new QGridLayout;
    for (int i = 0; i < kBoxCount; ++i) {
        auto *box = new ColourComboBox(this);
        box->setObjectName(QString::fromLatin1(kBoxes[i].name));
        // Design selections: the editor's design colours (black background).
        box->setSelectedColor(fromBgr(kBoxes[i].defaultBgr));
        auto *label = new QLabel(QString::fromLatin1(kBoxes[i].label), this);
        label->setBuddy(box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        *boxes[i] = box;
        m_boxes.append(box);
        // The colour is stored as a BGR number, so lime is saved as 0x00FF00 = 65280. The limits
        // reject negative values and anything above 24 bits, and the box then keeps its design
        // colour. The lambdas capture box by value, which ties each pair to its own box.
        m_settings.addInt(
            QString::fromLatin1(kBoxes[i].name) + QStringLiteral(".SelectedColor"),
            [box] { return int(toBgr(box->selectedColor())); },
            [box](int bgr) { box->setSelectedColor(fromBgr(std::uint32_t(bgr))); }, 0, 0xFFFFFF);
    }
    ButOK = new QPushButton(QStringLiteral("&OK"), this);
    ButApply = new QPushButton(QStringLiteral("&Apply"), this);
    ButCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {ButOK, ButApply, ButCancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(ButOK, &QPushButton::clicked, this, &TFrmColors::ButOKClick);
    connect(ButApply, &QPushButton::clicked, this, &TFrmColors::ButApplyClick);
    connect(ButCancel, &QPushButton::clicked, this, &TFrmColors::ButCancelClick);
    // Restoring comes last because it reaches only entries already added. It fills the boxes and
    // nothing else; the editor gets the colours through applyToEditor() or Apply.
    m_settings.restore();
}

TFrmColors::~TFrmColors() = default;

// Either pointer may be null: the editor part or the parser refresh is then skipped, while the
// syntax colour globals are still set.
void TFrmColors::attach(EditorControl *memo, TMParser *parser)
{
    m_memo = memo;
    m_parser = parser;
}

void TFrmColors::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}

// The first entry, black, counts as not chosen in a box that has a default. If CCmboCom was
// restored as 0x000000, it is at index 0 and becomes 0xFF00FF here. This runs at each show event,
// so black does not last in such a box beyond the next showing.
void TFrmColors::FormActivate()
{
    for (int i = 0; i < kBoxCount; ++i)
        if (kBoxes[i].hasDefault && m_boxes[i]->firstEntrySelected())
            m_boxes[i]->setSelectedColor(fromBgr(kBoxes[i].defaultBgr));
}

// Copies the picks without checking them and without telling the parser, so a caller must refresh
// it afterwards.
void TFrmColors::takeColours()
{
    if (m_memo) {
        m_memo->setBackground(CCmboBack->selectedColor());
        m_memo->setSelectionColours(CCmboSelFg->selectedColor(), CCmboSelClr->selectedColor());
        m_memo->setSearchMatchColour(CCmboFound->selectedColor());
    }
    ClrComment = CCmboCom->selectedColor();
    ClrZ = CCmboZ->selectedColor();
    ClrT = CCmboT->selectedColor();
    ClrO = CCmboO->selectedColor();
    ClrM = CCmboM->selectedColor();
    ClrG1 = CCmboG1->selectedColor();
    ClrOtherG = CCmboOtherG->selectedColor();
    ClrOther = CCmboOther->selectedColor();
}

// Suits colours that come from the settings, as it opens no message box. If the eight syntax
// colours are all black, the defaults replace them in the globals, while the boxes go on showing
// black.
void TFrmColors::applyToEditor()
{
    takeColours();
    if (allSyntaxColoursZero())
        setDefaultSyntaxColours();
    if (m_parser)
        m_parser->refreshColours();
}

bool TFrmColors::ButApplyClick()
{
    const QColor back = CCmboBack->selectedColor();
    // The comparison runs over all boxes before anything is taken, so a refusal leaves the editor
    // and the globals as they were. It includes the selection and search colours: a background of
    // 0x800000 clashes with the default of CCmboSelClr although no line class has that default.
    for (const ColourComboBox *box : m_boxes) {
        if (box != CCmboBack && box->selectedColor() == back) {
            QMessageBox::information(this, QString::fromLatin1(kConflictCaption),
                                     QString::fromLatin1(kConflictText));
            return false;
        }
    }
    takeColours();
    if (m_parser)
        m_parser->refreshColours();
    return true;
}

void TFrmColors::ButOKClick()
{
    ButApplyClick(); // closes with OK even after a conflict (nothing was applied then)
    done(QDialog::Accepted);
}

void TFrmColors::ButCancelClick() { done(QDialog::Rejected); }

// Any end other than OK, closing the window included, sets the eight syntax colours to the
// built-in defaults. Background, selection and search colours already applied stay in the editor.
void MnuColorsClick(TFrmColors &dialog, TMParser &parser)
{
    if (dialog.exec() != QDialog::Accepted) {
        setDefaultSyntaxColours();
        parser.refreshColours();
    }
}

} // namespace pelvane
