/*
 * Turns a tree of VexlNode into bytes or text and back, with one writer and one reader for each
 * form. VexlPropWriter fills the property lists that the encoders walk, and TakePrefix lets a
 * reader peel the dotted names apart again. The encoders recurse through nodes, properties and
 * collection items, appending to one output string. The readers follow the same recursion over a
 * view of the input with a single forward position, so fields must be read in exactly the order
 * they were written. A structural fault ends in damaged(), which abandons the whole parse by
 * throwing.
 */
#include "viewer3d/scene/vexlstream.h"

#include "viewer3d/scene/vexlbase.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vexl {

// The typed methods end up here. The prefix already ends in a dot when the writer came from Sub(),
// so prefix "XForm." and name "X" give "XForm.X". Properties are appended without looking for an
// equal name, so duplicates stay in the list in call order.
void VexlPropWriter::add(std::string_view name, VexlValue v)
{
    out_.push_back(VexlProp{prefix_ + std::string(name), std::move(v)});
}

void VexlPropWriter::Int(std::string_view name, std::int64_t v)
{
    VexlValue x;
    x.kind = VexlValue::Kind::Int;
    x.i = v;
    add(name, std::move(x));
}

void VexlPropWriter::Double(std::string_view name, double v)
{
    VexlValue x;
    x.kind = VexlValue::Kind::Double;
    x.d = v;
    add(name, std::move(x));
}

void VexlPropWriter::Bool(std::string_view name, bool v)
{
    VexlValue x;
    x.kind = VexlValue::Kind::Bool;
    x.b = v;
    add(name, std::move(x));
}

// String, Ident and Bytes share the field s and differ in kind alone. The kind must be right
// because the text form writes the three in different ways: quoted, bare and as hex.
void VexlPropWriter::text(std::string_view name, VexlValue::Kind kind, const std::string &v)
{
    VexlValue x;
    x.kind = kind;
    x.s = v;
    add(name, std::move(x));
}

void VexlPropWriter::String(std::string_view name, const std::string &v) { text(name, VexlValue::Kind::String, v); }
void VexlPropWriter::Ident(std::string_view name, const std::string &v) { text(name, VexlValue::Kind::Ident, v); }
void VexlPropWriter::Bytes(std::string_view name, const std::string &v) { text(name, VexlValue::Kind::Bytes, v); }

void VexlPropWriter::Collection(std::string_view name, std::vector<VexlPropList> items)
{
    VexlValue x;
    x.kind = VexlValue::Kind::Collection;
    x.items = std::move(items);
    add(name, std::move(x));
}

// With head "XForm", the name "XForm.Translate.X" becomes "Translate.X" and the result is true.
// "XFormOld.X" is refused because the character after the head is not a dot. On false the name is
// left as it was, so a caller can try one head after another.
bool TakePrefix(std::string_view &name, std::string_view head)
{
    // The strict size comparison comes first because name[head.size()] is read last; a name equal
    // to the head has no such character.
    if (name.size() > head.size() && name.substr(0, head.size()) == head && name[head.size()] == '.') {
        name.remove_prefix(head.size() + 1);
        return true;
    }
    return false;
}

namespace {

// Being noreturn lets callers use it as the last branch of a choice, as bytes() does where v would
// otherwise be left without a value.
[[noreturn]] void damaged() { throw VexlError("Scene file is damaged"); }

// There is no terminating zero, so users must pass sizeof binaryMagic as the length and not treat
// it as a C string.
constexpr char binaryMagic[8] = {'V', 'E', 'X', 'L', 'S', 'C', 'N', '1'};

// ---- binary form ----

class BinOut
{
public:
    std::string out;
    void u8(std::uint8_t v) { out.push_back(char(v)); }
    void u32(std::uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            out.push_back(char((v >> (8 * k)) & 0xFF));
    }
    void u64(std::uint64_t v)
    {
        for (int k = 0; k < 8; ++k)
            out.push_back(char((v >> (8 * k)) & 0xFF));
    }
    void str(const std::string &s)
    {
        u32(std::uint32_t(s.size()));
        out += s;
    }
    void props(const VexlPropList &list)
    {
        u32(std::uint32_t(list.size()));
        for (const VexlProp &p : list) {
            str(p.name);
            // The numeric value of the kind goes into the file, so renumbering or reordering
            // VexlValue::Kind would change the meaning of files already written.
            u8(std::uint8_t(p.value.kind));
            switch (p.value.kind) {
            case VexlValue::Kind::Int: u64(std::uint64_t(p.value.i)); break;
            case VexlValue::Kind::Double: {
                // The bit pattern is copied rather than converted, so negative zero, infinities
                // and NaN payloads survive.
                std::uint64_t bits;
                std::memcpy(&bits, &p.value.d, 8);
                u64(bits);
                break;
            }
            case VexlValue::Kind::Bool: u8(p.value.b ? 1 : 0); break;
            case VexlValue::Kind::String:
            case VexlValue::Kind::Ident:
            case VexlValue::Kind::Bytes: str(p.value.s); break;
            case VexlValue::Kind::Collection:
                u32(std::uint32_t(p.value.items.size()));
                for (const VexlPropList &item : p.value.items)
                    props(item);
                break;
            }
        }
    }
    void node(const VexlNode &n)
    {
        str(n.className);
        str(n.name);
        props(n.props);
        u32(std::uint32_t(n.children.size()));
        for (const VexlNode &c : n.children)
            node(c);
    }
};

// Reads what BinOut wrote, in the same field order. pos_ never passes the end of b_, because each
// read calls need() before it moves. The view does not own the bytes, so they must outlive the
// reader.
class BinIn
{
public:
    explicit BinIn(std::string_view b) : b_(b) {}
    std::size_t left() const { return b_.size() - pos_; }
    std::uint8_t u8()
    {
        need(1);
        return std::uint8_t(b_[pos_++]);
    }
    std::uint32_t u32()
    {
        need(4);
        std::uint32_t v = 0;
        // The inner cast to an unsigned byte matters: where char is signed, a byte such as 0xFF
        // would otherwise widen to 0xFFFFFFFF and overwrite the higher bytes of the result.
        for (int k = 0; k < 4; ++k)
            v |= std::uint32_t(std::uint8_t(b_[pos_++])) << (8 * k);
        return v;
    }
    std::uint64_t u64()
    {
        need(8);
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v |= std::uint64_t(std::uint8_t(b_[pos_++])) << (8 * k);
        return v;
    }
    // The length is checked against the limit and then against the bytes left before the string is
    // allocated, so a false length cannot cause a large allocation.
    std::string str(std::size_t limit)
    {
        std::uint32_t n = u32();
        if (n > limit)
            damaged();
        need(n);
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A count of records that each take at least minBytes.
    std::uint32_t count(std::size_t minBytes)
    {
        std::uint32_t n = u32();
        // The product is taken in 64 bits so that it cannot wrap. With 60 bytes left and minBytes
        // 6, a count of 10 passes and 11 is refused. Callers reserve memory from the result, so
        // minBytes must never exceed the true smallest record.
        if (std::uint64_t(n) * minBytes > left())
            damaged();
        return n;
    }
    // Collection items come back into this method one level deeper, and node() passes its own
    // depth, so nested nodes and nested collections draw on the same limit.
    VexlPropList props(std::size_t depth)
    {
        if (depth > MaxSceneDepth)
            damaged();
        VexlPropList list;
        // The smallest property takes 6 bytes: 4 for the length of an empty name, 1 for the kind
        // and 1 for a Bool. A new kind with no payload would need a lower figure here.
        std::uint32_t n = count(6);
        list.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            VexlProp p;
            p.name = str(MaxNameBytes);
            std::uint8_t kind = u8();
            switch (VexlValue::Kind(kind)) {
            case VexlValue::Kind::Int: p.value.i = std::int64_t(u64()); break;
            case VexlValue::Kind::Double: {
                std::uint64_t bits = u64();
                std::memcpy(&p.value.d, &bits, 8);
                break;
            }
            case VexlValue::Kind::Bool: p.value.b = u8() != 0; break;
            case VexlValue::Kind::String:
            case VexlValue::Kind::Ident:
            case VexlValue::Kind::Bytes: p.value.s = str(MaxValueBytes); break;
            case VexlValue::Kind::Collection: {
                // An item is a property list, and an empty one is just its 4-byte count.
                std::uint32_t items = count(4);
                p.value.items.reserve(items);
                for (std::uint32_t i = 0; i < items; ++i)
                    p.value.items.push_back(props(depth + 1));
                break;
            }
            // A kind outside the enumeration has a payload of unknown length, so nothing after it
            // could be read in step.
            default: damaged();
            }
            p.value.kind = VexlValue::Kind(kind);
            list.push_back(std::move(p));
        }
        return list;
    }
    VexlNode node(std::size_t depth)
    {
        if (depth > MaxSceneDepth)
            damaged();
        VexlNode n;
        n.className = str(MaxNameBytes);
        n.name = str(MaxNameBytes);
        n.props = props(depth);
        // The smallest node takes 16 bytes: the lengths of two empty strings and two zero counts,
        // 4 bytes each.
        std::uint32_t children = count(16);
        n.children.reserve(children);
        for (std::uint32_t k = 0; k < children; ++k)
            n.children.push_back(node(depth + 1));
        return n;
    }
    void expect(std::string_view magic)
    {
        need(magic.size());
        if (b_.substr(pos_, magic.size()) != magic)
            damaged();
        pos_ += magic.size();
    }

private:
    void need(std::size_t n)
    {
        // Compares with what is left instead of adding n to pos_, a sum that could wrap for a
        // large n.
        if (n > left())
            damaged();
    }
    std::string_view b_;
    std::size_t pos_ = 0;
};

// ---- text form ----

void indent(std::string &out, std::size_t depth) { out.append(2 * depth, ' '); }

// Produces a word that TextIn::value() reads back as a Double. A number is recognised there by its
// first character, so "nan" and "inf" need the sign in front; without it they would become Idents.
std::string doubleText(double v)
{
    if (std::isnan(v))
        return "+nan";
    if (std::isinf(v))
        return v > 0 ? "+inf" : "-inf";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back exactly
    std::string s(buf, r.ptr);
    // A whole number such as 3 comes out of to_chars as "3", which would be read back as an Int,
    // hence "3.0". Text with an exponent, such as "1e+22", is already recognisable.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// Printable runs go between quotes and control characters go outside them as # and a decimal code.
// The letters a and b with a line feed between them become 'a'#10'b', and a quote inside a run is
// doubled. open tells whether a run is waiting for its closing quote. Bytes of 128 and above are
// copied unchanged.
void quoted(std::string &out, const std::string &s)
{
    bool open = false;
    // An empty value still needs a token, since value() has to find something after the equals
    // sign.
    if (s.empty())
        out += "''";
    for (unsigned char c : s) {
        if (c < 32 || c == 127) {
            if (open)
                out += '\'';
            open = false;
            out += '#' + std::to_string(int(c));
        } else {
            if (!open)
                out += '\'';
            open = true;
            if (c == '\'')
                out += '\'';
            out += char(c);
        }
    }
    if (open)
        out += '\'';
}

// Declared early because textValue() and textProps() call each other for collections.
void textProps(std::string &out, const VexlPropList &list, std::size_t depth);

void textValue(std::string &out, const VexlValue &v, std::size_t depth)
{
    static const char hex[] = "0123456789ABCDEF";
    switch (v.kind) {
    case VexlValue::Kind::Int: out += std::to_string(v.i); break;
    case VexlValue::Kind::Double: out += doubleText(v.d); break;
    case VexlValue::Kind::Bool: out += v.b ? "True" : "False"; break;
    case VexlValue::Kind::String: quoted(out, v.s); break;
    case VexlValue::Kind::Ident: out += v.s; break;
    case VexlValue::Kind::Bytes:
        out += '{';
        for (std::size_t k = 0; k < v.s.size(); ++k) {
            // Starts a new line before each group of 32 bytes. The reader skips these blanks, and
            // an empty value is simply {}.
            if (k % 32 == 0) {
                out += '\n';
                indent(out, depth + 1);
            }
            unsigned char c = v.s[k];
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        out += '}';
        break;
    case VexlValue::Kind::Collection:
        out += "<";
        for (const VexlPropList &item : v.items) {
            out += '\n';
            indent(out, depth + 1);
            out += "item\n";
            textProps(out, item, depth + 2);
            indent(out, depth + 1);
            out += "end";
        }
        out += ">";
        break;
    }
}

void textProps(std::string &out, const VexlPropList &list, std::size_t depth)
{
    for (const VexlProp &p : list) {
        indent(out, depth);
        out += p.name;
        out += " = ";
        textValue(out, p.value, depth);
        out += '\n';
    }
}

void textNode(std::string &out, const VexlNode &n, std::size_t depth)
{
    indent(out, depth);
    out += "object ";
    // The colon is what tells a named object from an unnamed one when reading, so an empty name
    // leaves out both the name and the colon.
    if (!n.name.empty())
        out += n.name + ": ";
    out += n.className + '\n';
    textProps(out, n.props, depth + 1);
    for (const VexlNode &c : n.children)
        textNode(out, c, depth + 1);
    indent(out, depth);
    out += "end\n";
}

// Recursive descent over the text form with pos_ as the only state. There is no separate token
// stage: each method skips blanks where they are permitted and takes characters directly. The view
// must outlive the reader.
class TextIn
{
public:
    explicit TextIn(std::string_view t) : t_(t) {}

    VexlNode node(std::size_t depth)
    {
        if (depth > MaxSceneDepth)
            damaged();
        if (word() != "object")
            damaged();
        VexlNode n;
        // This word may be the name or the class; only a following colon decides it.
        std::string first = word();
        skipBlank();
        if (peek() == ':') {
            ++pos_;
            n.name = first;
            n.className = word();
        } else {
            n.className = first;
        }
        for (;;) {
            skipBlank();
            std::size_t save = pos_;
            // At the end of the text word() fails, so an object without its "end" leaves this loop
            // by throwing.
            std::string w = word();
            if (w == "end")
                return n;
            if (w == "object") {
                // Steps back so that the nested call finds the word "object" it insists on. Both
                // "object" and "end" are reserved at this place and cannot start a property.
                pos_ = save;
                n.children.push_back(node(depth + 1));
                continue;
            }
            n.props.push_back(prop(w, depth));
        }
    }

    void finish()
    {
        skipBlank();
        if (pos_ != t_.size())
            damaged();
    }

private:
    // Returns a zero character at the end of the text, which matches none of the punctuation that
    // callers test for, so they need no check of their own.
    char peek() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }
    void skipBlank()
    {
        while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\r' || t_[pos_] == '\n'))
            ++pos_;
    }
    static bool wordChar(char c)
    {
        // The dot serves nested property names and fractions, and the signs serve numbers, so
        // "XForm.Translate.X" and "1.5e-3" are each one word. Colon and equals sign are left out
        // because they have to end a word.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
               || c == '+' || c == '-';
    }
    std::string word()
    {
        skipBlank();
        std::size_t start = pos_;
        while (pos_ < t_.size() && wordChar(t_[pos_]))
            ++pos_;
        // An empty word is a fault, which also guarantees that loops built on word() make
        // progress.
        if (pos_ == start || pos_ - start > MaxNameBytes)
            damaged();
        return std::string(t_.substr(start, pos_ - start));
    }
    VexlProp prop(const std::string &name, std::size_t depth)
    {
        skipBlank();
        if (peek() != '=')
            damaged();
        ++pos_;
        VexlProp p;
        p.name = name;
        p.value = value(depth);
        return p;
    }
    // The first character decides the kind: quote or # for String, { for Bytes, < for Collection,
    // a digit, sign or dot for a number. Remaining words are True, False or an Ident.
    VexlValue value(std::size_t depth)
    {
        skipBlank();
        VexlValue v;
        char c = peek();
        if (c == '\'' || c == '#') {
            v.kind = VexlValue::Kind::String;
            v.s = string();
        } else if (c == '{') {
            v.kind = VexlValue::Kind::Bytes;
            v.s = bytes();
        } else if (c == '<') {
            ++pos_;
            v.kind = VexlValue::Kind::Collection;
            for (;;) {
                skipBlank();
                if (peek() == '>') {
                    ++pos_;
                    break;
                }
                if (word() != "item" || depth + 1 > MaxSceneDepth)
                    damaged();
                VexlPropList item;
                for (;;) {
                    std::string w = word();
                    if (w == "end")
                        break;
                    item.push_back(prop(w, depth + 1));
                }
                v.items.push_back(std::move(item));
            }
        } else {
            std::string w = word();
            char f = w[0];
            if ((f >= '0' && f <= '9') || f == '-' || f == '+' || f == '.') {
                std::string_view num(w);
                // from_chars accepts a minus but no leading plus, and doubleText() writes "+nan"
                // and "+inf".
                if (num[0] == '+')
                    num.remove_prefix(1);
                // The letter n catches nan and inf. So "15" is an Int, while "15.0", "1e5" and
                // "-inf" are Doubles.
                bool isDouble = w.find_first_of(".eEn") != std::string::npos;
                const char *end = num.data() + num.size();
                if (isDouble) {
                    v.kind = VexlValue::Kind::Double;
                    auto r = std::from_chars(num.data(), end, v.d);
                    if (r.ec != std::errc() || r.ptr != end)
                        damaged();
                } else {
                    v.kind = VexlValue::Kind::Int;
                    auto r = std::from_chars(num.data(), end, v.i);
                    // The error code catches numbers beyond 64 bits, and the end pointer catches
                    // leftovers: "12ab" stops at the a and is refused.
                    if (r.ec != std::errc() || r.ptr != end)
                        damaged();
                }
            } else if (w == "True" || w == "False") {
                v.kind = VexlValue::Kind::Bool;
                v.b = w == "True";
            } else {
                v.kind = VexlValue::Kind::Ident;
                v.s = w;
            }
        }
        return v;
    }
    // Joins adjacent quoted runs and # codes into one value. Blanks are not skipped between them,
    // so the first other character ends the string.
    std::string string()
    {
        std::string s;
        for (;;) {
            char c = peek();
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    if (pos_ >= t_.size())
                        damaged();
                    char d = t_[pos_++];
                    if (d == '\'') {
                        // Two quotes in a row stand for one inside the run; a single quote closes
                        // it.
                        if (peek() == '\'') {
                            ++pos_;
                            s += '\'';
                            continue;
                        }
                        break;
                    }
                    s += d;
                }
            } else if (c == '#') {
                ++pos_;
                int code = 0, digits = 0;
                // Stopping at three digits keeps code at 999 or less before the range check below.
                while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9' && digits < 3) {
                    code = code * 10 + (t_[pos_++] - '0');
                    ++digits;
                }
                if (digits == 0 || code > 255)
                    damaged();
                s += char(code);
            } else {
                break;
            }
            if (s.size() > MaxValueBytes)
                damaged();
        }
        return s;
    }
    std::string bytes()
    {
        ++pos_; // '{'
        std::string s;
        // Holds the first digit of a pair, or -1 between pairs. For "4F" it becomes 4, then 4 * 16
        // + 15 gives the byte 79.
        int half = -1;
        for (;;) {
            if (pos_ >= t_.size())
                damaged();
            char c = t_[pos_++];
            if (c == '}')
                break;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                continue;
            int v;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else
                damaged();
            if (half < 0) {
                half = v;
            } else {
                s += char(half * 16 + v);
                half = -1;
                if (s.size() > MaxValueBytes)
                    damaged();
            }
        }
        // A digit left without its partner means an odd number of digits.
        if (half >= 0)
            damaged();
        return s;
    }

    std::string_view t_;
    std::size_t pos_ = 0;
};

} // namespace

std::string EncodeBinary(const VexlNode &root)
{
    BinOut out;
    out.out.append(binaryMagic, sizeof binaryMagic);
    out.node(root);
    // out.out is a member, so a plain return would copy the whole encoded scene.
    return std::move(out.out);
}

VexlNode DecodeBinary(std::string_view bytes)
{
    if (bytes.size() > MaxSceneFileBytes)
        damaged();
    BinIn in(bytes);
    in.expect(std::string_view(binaryMagic, sizeof binaryMagic));
    VexlNode n = in.node(0);
    // Bytes after the root node are refused, just as finish() refuses trailing text.
    if (in.left() != 0)
        damaged();
    return n;
}

std::string EncodeText(const VexlNode &root)
{
    std::string out;
    textNode(out, root, 0);
    return out;
}

VexlNode DecodeText(std::string_view text)
{
    if (text.size() > MaxSceneFileBytes)
        damaged();
    TextIn in(text);
    VexlNode n = in.node(0);
    in.finish();
    return n;
}

} // namespace vexl
