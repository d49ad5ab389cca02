/*
 * Resolves colours and runs the lifetime of components: who frees whom, under which name, and who
 * is told. Owned components and notification partners sit in a Links record made on first need. A
 * partnership is entered on both sides, so whichever component dies first can take itself off the
 * other's list. Destruction notifies the partners, then frees the owned components, then leaves
 * the owner's list.
 */
#include "viewer3d/scene/vexlbase.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace vexl {

namespace {
// Usual values of the 31 system colours, as $00BBGGRR.
constexpr std::uint32_t systemColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

bool isIdentifier(const std::string &s)
{
    if (s.empty())
        return true; // unnamed components are allowed
    auto alpha = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
    if (!alpha(s[0]))
        return false;
    return std::all_of(s.begin(), s.end(), [&](unsigned char c) { return alpha(c) || std::isdigit(c); });
}
} // namespace

std::uint32_t ColorToRGB(TColor c)
{
    if (c < 0) {
        // The low byte picks the entry: $FF00000F has index 15 and gives $F0F0F0, while an index
        // of 31 or more gives black.
        unsigned index = unsigned(c) & 0xFF;
        return index < 31 ? systemColors[index] : 0;
    }
    return std::uint32_t(c) & 0xFFFFFF;
}

void ColorToFloats(TColor c, float *rgb)
{
    std::uint32_t v = ColorToRGB(c);
    // Red is the lowest byte: $FF9933 gives 0.2, 0.6 and 1.0.
    rgb[0] = float(v & 0xFF) / 255.0f;
    rgb[1] = float((v >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((v >> 16) & 0xFF) / 255.0f;
}

TVexlComponent::TVexlComponent(TVexlComponent *AOwner)
{
    if (AOwner)
        AOwner->insertComponent(this);
}

TVexlComponent::~TVexlComponent()
{
    SendFreeNotifications();
    DestroyComponents();
    if (owner_)
        owner_->removeComponent(this);
}

TVexlComponent::Links &TVexlComponent::links()
{
    if (!links_)
        links_ = std::make_unique<Links>();
    return *links_;
}

void TVexlComponent::insertComponent(TVexlComponent *c)
{
    links().owned.push_back(c);
    c->owner_ = this;
}

void TVexlComponent::removeComponent(TVexlComponent *c)
{
    if (!links_)
        return;
    auto &v = links_->owned;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    c->owner_ = nullptr;
}

int TVexlComponent::ComponentCount() const { return links_ ? int(links_->owned.size()) : 0; }
TVexlComponent *TVexlComponent::Component(int index) const { return links_->owned.at(index); }

void TVexlComponent::SetName(const std::string &Value)
{
    if (Value == name_)
        return;
    if (!isIdentifier(Value))
        throw VexlError("Component name \"" + Value + "\" is not a valid identifier");
    // The owner's links_ exists here, since insertComponent makes it before setting owner_. The
    // comparison ignores case, and leaving out this component lets it change just the case of its
    // own name.
    if (owner_ && !Value.empty()) {
        for (TVexlComponent *c : owner_->links_->owned)
            if (c != this && strcasecmp(c->name_.c_str(), Value.c_str()) == 0)
                throw VexlError("A component named " + Value + " already exists");
    }
    name_ = Value;
}

void TVexlComponent::FreeNotification(TVexlComponent *other)
{
    if (!other || other == this)
        return;
    auto &mine = links().freeNotifies;
    if (std::find(mine.begin(), mine.end(), other) == mine.end())
        mine.push_back(other);
    auto &theirs = other->links().freeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
        theirs.push_back(this);
}

// One entry serves every reason two components have to watch each other, so a caller drops it only
// when no reason is left.
void TVexlComponent::RemoveFreeNotification(TVexlComponent *other)
{
    if (!other)
        return;
    if (links_) {
        auto &v = links_->freeNotifies;
        v.erase(std::remove(v.begin(), v.end(), other), v.end());
    }
    if (other->links_) {
        auto &v = other->links_->freeNotifies;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void TVexlComponent::Notification(TVexlComponent *, TVexlOperation) {}

void TVexlComponent::SendFreeNotifications()
{
    if (!links_)
        return;
    while (!links_->freeNotifies.empty()) {
        TVexlComponent *other = links_->freeNotifies.back();
        // The partner comes off the list before it is called, so its handler may change the list;
        // the loop reads the list anew each time. The partner's entry for this object goes too, or
        // its later destruction would notify an object that no longer exists.
        links_->freeNotifies.pop_back();
        if (other->links_) {
            auto &v = other->links_->freeNotifies;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        other->Notification(this, TVexlOperation::opRemove);
    }
}

void TVexlComponent::DestroyComponents()
{
    // Freeing one component may free others of the list (tree children), so take
    // them one at a time from the end.
    while (links_ && !links_->owned.empty()) {
        TVexlComponent *c = links_->owned.back();
        links_->owned.pop_back();
        // With owner_ cleared, the component's destructor skips removeComponent and leaves this
        // list alone.
        c->owner_ = nullptr;
        delete c;
    }
}

} // namespace vexl
