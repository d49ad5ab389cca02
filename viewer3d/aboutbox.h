#pragma once
#include "platform/about/aboutbox.h"

namespace pelvane::viewer3d {

// The 3D viewer's About box: the shared layout with Quorlin's texts. OK hides
// the box, which the next showing reuses.
class TAboutBox : public AboutBox
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    static constexpr const char *ProductNameText = "Product Name : Quorlin";
    static constexpr const char *VersionText = "Version :1.3f";
    static constexpr const char *MakerText = "Pelvane";
    static constexpr const char *WebAddress = "https://pelvane.example/";
    static constexpr const char *NoticeLine = "Freeware - use at your own risk";
    static const char *NoticeText();
};

} // namespace pelvane::viewer3d
