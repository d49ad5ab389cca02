#pragma once
// The About box layout the four programs share: icon, product name, version, maker,
// "Online :" with a web address that opens in the browser, a notice line, a
// scrolling comments text and OK. Each program fills in its own texts.
#include <QDialog>

class QLabel;

namespace pelvane {

struct AboutTexts {
    QString productName; // shown whole, e.g. "Product Name : Skelmar"
    QString version;     // e.g. "Version :1.7 (BETA)"
    QString maker;
    QString url;
    QString notice;
    QString comments;
};

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    void setProgramIcon(const QIcon &icon);
    // The texts are set again each time the box becomes active.
    void setTexts(const AboutTexts &texts);
    QString url() const;

    // Opens the web address through the desktop (the URL label's click).
    void openUrl();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTexts();
    AboutTexts m_texts;
    QLabel *m_icon, *m_product, *m_version, *m_maker, *m_online, *m_url, *m_notice, *m_comments;
};

} // namespace pelvane
