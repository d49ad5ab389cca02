#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace pelvane::viewer3d {

// The About box of the 3D viewer: icon, product name, version, maker, web
// address, notice line and a scrolling notice text; OK hides the box, which the
// next showing reuses.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // The texts the box is filled with at each activation.
    static constexpr const char *ProductNameText = "Product Name : Quorlin";
    static constexpr const char *VersionText = "Version :1.3f";
    static constexpr const char *MakerText = "Pelvane";
    static constexpr const char *WebAddress = "https://pelvane.example/";
    static constexpr const char *NoticeLine = "Freeware - use at your own risk";
    static const char *NoticeText();

    QLabel *ProductName, *Version, *Label1, *Label2, *Labelurl, *Notice, *Comments, *ProgramIcon;
    QPushButton *OKButton;

    void FormActivate();
    void OKButtonClick();
    void LabelurlClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pelvane::viewer3d
