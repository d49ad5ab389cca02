/*
 * Menu commands that rewrite the numbers of the program in the editor. Each one fills a
 * RewriteParams with the decimal places, adds factors or an angle from a dialog where the mode
 * needs them, and passes it to ChangeitAll with the mode and a flag for each axis. Cancelling a
 * dialog leaves the text as it is.
 */
#include "gcodeops/rewritecommands.h"

#include "gcodeops/editorrewrite.h"
#include "gcodeops/rotatedialog.h"
#include "gcodeops/scaledialog.h"

namespace pelvane::gcodeops {

namespace {

RewriteParams withDecimals(int decPlaces)
{
    RewriteParams p;
    p.decPlaces = decPlaces;
    return p;
}

// Scaling and Translation share the dialog; ScaleMode 1 is Scaling.
void scaleOrTranslate(EditorControl &memo, QWidget *parent, int language, int decPlaces, int scaleMode)
{
    RewriteParams p = withDecimals(decPlaces);
    {
        // The inner block destroys the dialog before the rewrite starts, so its factors are copied
        // into p first.
        TFrmScale dialog(scaleMode, language, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        p.xFactor = dialog.XFactor;
        p.yFactor = dialog.YFactor;
        p.zFactor = dialog.ZFactor;
    }
    // A factor of 0 means that its axis is left out, in both modes, so three zeros leave nothing
    // to do.
    if (p.xFactor == 0 && p.yFactor == 0 && p.zFactor == 0)
        return;
    // The Z flag comes after the mode, apart from X and Y. Factors 2, 0, 0 give the flags true,
    // false, false.
    ChangeitAll(memo, p.xFactor != 0, p.yFactor != 0, scaleMode == 1 ? RewriteMode::Scale : RewriteMode::Translate,
                p.zFactor != 0, p);
}

} // namespace

void EnglishtoMetric1Click(EditorControl &memo, int decPlaces)
{
    ChangeitAll(memo, true, true, RewriteMode::ToMetric, true, withDecimals(decPlaces));
}

void MetrictoEnglish1Click(EditorControl &memo, int decPlaces)
{
    ChangeitAll(memo, true, true, RewriteMode::ToInch, true, withDecimals(decPlaces));
}

void ProgramScaling1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces)
{
    scaleOrTranslate(memo, parent, language, decPlaces, 1);
}

void ProgramTranslation1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces)
{
    scaleOrTranslate(memo, parent, language, decPlaces, 0);
}

void ProgramRotation1Click(EditorControl &memo, QWidget *parent, int language, int decPlaces)
{
    RewriteParams p = withDecimals(decPlaces);
    {
        TFrmRotate dialog(language, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        p.rotAngle = dialog.RotAngle;
    }
    // Rotation works on X and Y, so the Z flag is false. An angle of 0 is not filtered out here.
    ChangeitAll(memo, true, true, RewriteMode::Rotate, false, p);
}

} // namespace pelvane::gcodeops
