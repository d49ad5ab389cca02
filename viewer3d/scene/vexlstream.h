#pragma once
// Scene files of our own: a tree of nodes (class name, object name, published
// properties, children) in a text form and a binary form. Property names are the
// published names, nested ones joined by dots ("XForm.Translate.X"). A file only
// carries data: readers build registered scene classes and nothing else, and no
// property names behaviour.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexl {

struct VexlProp;
using VexlPropList = std::vector<VexlProp>;

struct VexlValue
{
    enum class Kind : std::uint8_t { Int = 1, Double, Bool, String, Ident, Bytes, Collection };
    Kind kind = Kind::Int;
    std::int64_t i = 0;
    double d = 0;
    bool b = false;
    std::string s;                   // String, Ident (an enumeration value) and Bytes
    std::vector<VexlPropList> items; // Collection: one property list per item

    bool isNumber() const { return kind == Kind::Int || kind == Kind::Double; }
    double number() const { return kind == Kind::Int ? double(i) : d; }
    // Ints, colours and indexes in the scene classes are 32-bit; a wider value is refused.
    bool isInt32() const { return kind == Kind::Int && i >= INT32_MIN && i <= INT32_MAX; }
    // An enumeration value's place among the enumeration's names; -1 when it is no Ident or no such name.
    int identIndex(const char *const *names, int count) const
    {
        if (kind == Kind::Ident)
            for (int k = 0; k < count; ++k)
                if (s == names[k])
                    return k;
        return -1;
    }
};

struct VexlProp
{
    std::string name;
    VexlValue value;
};

struct VexlNode
{
    std::string className;
    std::string name;
    VexlPropList props;
    std::vector<VexlNode> children;
};

// Appends properties under a prefix; writers of nested persistents take a Sub().
class VexlPropWriter
{
public:
    explicit VexlPropWriter(VexlPropList &out, std::string prefix = {}) : out_(out), prefix_(std::move(prefix)) {}
    VexlPropWriter Sub(std::string_view name) const { return VexlPropWriter(out_, prefix_ + std::string(name) + "."); }
    void Int(std::string_view name, std::int64_t v);
    void Double(std::string_view name, double v);
    void Bool(std::string_view name, bool v);
    void String(std::string_view name, const std::string &v);
    void Ident(std::string_view name, const std::string &v);
    void Bytes(std::string_view name, const std::string &v);
    void Collection(std::string_view name, std::vector<VexlPropList> items);

private:
    void add(std::string_view name, VexlValue v);
    void text(std::string_view name, VexlValue::Kind kind, const std::string &v); // string, ident or bytes
    VexlPropList &out_;
    std::string prefix_;
};

// Splits "XForm.Translate.X" at its first dot when the head matches.
bool TakePrefix(std::string_view &name, std::string_view head);

// Limits that keep a hostile file from taking unbounded memory or stack.
inline constexpr std::size_t MaxSceneFileBytes = 512u << 20;
inline constexpr std::size_t MaxSceneDepth = 128;
inline constexpr std::size_t MaxNameBytes = 4096;
inline constexpr std::size_t MaxValueBytes = 64u << 20;

// Whole-file encodings. The parsers throw VexlError("Scene file is damaged") on
// any structural fault; they never build objects.
std::string EncodeBinary(const VexlNode &root);
VexlNode DecodeBinary(std::string_view bytes);
std::string EncodeText(const VexlNode &root);
VexlNode DecodeText(std::string_view text);

} // namespace vexl
