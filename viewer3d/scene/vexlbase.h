#pragma once
// Foundations of the scene library: the persistent and component bases (owner,
// name, free notification), change sinks, colours and the library's error type.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexl {

// Failures of the scene library carry a fixed English message.
class VexlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Platform colour $00BBGGRR; negative values name system colours.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray40 = 0x404040;

// The colour as $00BBGGRR with system colours resolved to their usual values.
std::uint32_t ColorToRGB(TColor c);
// Red, green and blue as component / 255.
void ColorToFloats(TColor c, float *rgb);

class TVexlPersistent
{
public:
    virtual ~TVexlPersistent() = default;
};

// Receiver of change callbacks (the method pointer of a vertex, transform or material).
class TVexlChangeSink
{
public:
    virtual void Changed(TVexlPersistent *Sender) = 0;

protected:
    ~TVexlChangeSink() = default;
};

enum class TVexlOperation { opInsert, opRemove };

// A component: an optional owner that frees it, a name unique among the owner's
// components, and free notification between components that refer to each other.
class TVexlComponent : public TVexlPersistent
{
public:
    explicit TVexlComponent(TVexlComponent *AOwner = nullptr);
    ~TVexlComponent() override;
    TVexlComponent(const TVexlComponent &) = delete;
    TVexlComponent &operator=(const TVexlComponent &) = delete;

    TVexlComponent *Owner() const { return owner_; }
    const std::string &Name() const { return name_; }
    // Raises on a name that is no identifier or repeats among the owner's components.
    virtual void SetName(const std::string &Value);
    int ComponentCount() const;
    TVexlComponent *Component(int index) const;

    // Both components are told (Notification opRemove) when the other is destroyed.
    void FreeNotification(TVexlComponent *other);
    void RemoveFreeNotification(TVexlComponent *other);

protected:
    virtual void Notification(TVexlComponent *AComponent, TVexlOperation Operation);
    // Frees the owned components now; derived destructors call it while their own
    // state still exists.
    void DestroyComponents();
    // Tells every free-notification partner now and forgets them.
    void SendFreeNotifications();

private:
    struct Links
    {
        std::vector<TVexlComponent *> owned;
        std::vector<TVexlComponent *> freeNotifies;
    };
    Links &links();
    void insertComponent(TVexlComponent *c);
    void removeComponent(TVexlComponent *c);

    std::string name_;
    TVexlComponent *owner_ = nullptr;
    std::unique_ptr<Links> links_; // only components that own or watch others pay for it
};

} // namespace vexl
