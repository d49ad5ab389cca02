// Help > About: the program's About box in the chosen language.
#include "shell/frmvantry.h"

#include "platform/about/aboutbox.h"
#include "shell/globmod.h"

#include <QSettings>

namespace {
// The maker's texts are settings of the program; these are their first values.
QString setting(const char *key, const QString &fallback) { return QSettings().value(key, fallback).toString(); }
} // namespace

void TFrmVantry::MnuAboutClick()
{
    pelvane::AboutTexts texts;
    switch (Globmod::Language) {
    case 2:
        texts.productName = "Produkt Name : Pelvane Mill";
        texts.notice = setting("About/NoticeDe", "Alle Rechte vorbehalten.");
        break;
    case 3:
        texts.productName = "Nome del Prodotto : Pelvane Mill";
        texts.notice = setting("About/NoticeIt", "Tutti i diritti riservati.");
        break;
    default:
        texts.productName = "Product Name : Pelvane Mill";
        texts.notice = setting("About/Notice", "All rights reserved.");
        break;
    }
    texts.version = "Version :3.13";
    texts.maker = setting("About/Maker", "Pelvane Mill");
    texts.url = setting("About/WebAddress", "https://www.pelvane-mill.example/");
    texts.comments = setting("About/Comments",
                             "Pelvane Mill edits, checks and sends CNC part programs. It is given as it is, "
                             "without any warranty; check every program on the machine before you run it.");
    pelvane::AboutBox box(this); // made for this showing and freed after it
    box.setTexts(texts);
    box.setProgramIcon(windowIcon());
    box.exec();
}
