/*
 * Encodes the objects of a binary property list as byte strings and joins them with the bplist00
 * header, an offset table and a 32-byte trailer. Objects name each other by number, which is their
 * place in the offset table, so a container can refer to an object added after it. References,
 * counts and offsets are written as given, without a check, which is what lets tests make loops
 * and overlaps.
 */
#include "bplist_builder.h"

namespace kstest {

std::string be(uint64_t v, unsigned bytes)
{
    std::string s(bytes, '\0');
    // A shift of 64 bits or more is undefined for v, so bytes beyond the eighth are set to zero.
    for (unsigned k = 0; k < bytes; ++k)
        s[bytes - 1 - k] = char(k < 8 ? (v >> (8 * k)) & 0xFF : 0);
    return s;
}

std::string Bplist::marker(unsigned type, uint64_t length)
{
    if (length < 15)
        return std::string(1, char((type << 4) | length));
    // A low nibble of 15 means the length follows as an 8-byte integer object: 15 ASCII letters
    // begin 5F 13, seven zero bytes and 0F.
    return std::string(1, char((type << 4) | 0xF)) + integer(3, length);
}

std::string Bplist::ascii(const std::string &s) { return marker(0x5, s.size()) + s; }

std::string Bplist::utf16(const std::vector<uint16_t> &units)
{
    std::string s = marker(0x6, units.size());
    for (uint16_t u : units)
        s += be(u, 2);
    return s;
}

std::string Bplist::refs(const std::vector<uint64_t> &r) const
{
    std::string s;
    for (uint64_t v : r)
        s += be(v, refSize_);
    return s;
}

std::string Bplist::array(const std::vector<uint64_t> &r) const { return marker(0xA, r.size()) + refs(r); }

std::string Bplist::dict(const std::vector<uint64_t> &keys, const std::vector<uint64_t> &values) const
{
    return marker(0xD, keys.size()) + refs(keys) + refs(values);
}

std::string Bplist::build(uint64_t top, const std::function<void(Trailer &)> &edit) const
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto &o : objects_) {
        offsets.push_back(out.size());
        out += o;
    }
    Trailer t{offsetSize_, refSize_, objects_.size(), top, out.size()};
    // The table starts after the last object, so a width that holds its start holds each offset in
    // it.
    if (t.offsetSize == 0)
        t.offsetSize = out.size() <= 0xFF ? 1 : out.size() <= 0xFFFF ? 2 : 4;
    for (uint64_t off : offsets)
        out += be(off, t.offsetSize);
    // The table is already written, so an edit changes what the trailer claims and not the bytes
    // it describes.
    if (edit)
        edit(t);
    out += std::string(6, '\0');
    out += char(t.offsetSize);
    out += char(t.refSize);
    out += be(t.objects, 8) + be(t.top, 8) + be(t.tableOffset, 8);
    return out;
}

std::string Bplist::withTable(const std::string &objectBytes, const std::vector<uint64_t> &offsets,
                              unsigned refSize, uint64_t top)
{
    std::string out = "bplist00" + objectBytes;
    const uint64_t table = out.size();
    const unsigned offsetSize = table <= 0xFF ? 1 : table <= 0xFFFF ? 2 : 4;
    for (uint64_t off : offsets)
        out += be(off, offsetSize);
    out += std::string(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    return out + be(offsets.size(), 8) + be(top, 8) + be(table, 8);
}

}  // namespace kstest
