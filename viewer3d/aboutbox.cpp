/*
 * Fills the shared About layout with the fixed texts of this program and a stock icon, all in the
 * constructor, so a caller has only to create the box and show it.
 */
#include "viewer3d/aboutbox.h"

#include <QStyle>

namespace pelvane::viewer3d {

// Neighbouring literals join into one string in which \n\n parts the paragraphs. The pointer
// refers to static storage, so nobody frees it.
const char *TAboutBox::NoticeText()
{
    return "Quorlin draws the tool path of a G-code part program in three dimensions so that it can be "
           "checked before it runs on a machine: rapid moves as dotted grey lines, feed moves and arcs in "
           "the colour of the tool, drill cycles with a mark above each hole. Turn, pan and zoom the view "
           "with the mouse and the buttons of the tool bar, and export the path as a DXF drawing.\n\n"
           "A backplot shows what the program says, not what the machine will do: offsets, tool "
           "compensation and the control's own cycles are not simulated. Always prove a new program "
           "on the machine with care.\n\n"
           "This program is provided as is, without any warranty. You use it at your own risk; the "
           "makers are not liable for damage to machines, tools, work pieces or anything else that "
           "results from its use.";
}

TAboutBox::TAboutBox(QWidget *parent) : AboutBox(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    // The icon is asked of the widget's current style, so its look follows the desktop and no
    // image has to be shipped.
    setProgramIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setTexts({ProductNameText, VersionText, MakerText, WebAddress, NoticeLine, NoticeText()});
}

} // namespace pelvane::viewer3d
