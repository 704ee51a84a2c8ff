#include "tests/support/ese_file.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace vxtest::ese {
namespace {

// Page numbers the format fixes; every other page is ours to place.
constexpr uint32_t kDatabasePage = 1;
constexpr uint32_t kCatalogPage = 4;
constexpr uint32_t kCatalogBackupPage = 24;
constexpr uint32_t kDatabaseObject = 1;
constexpr uint32_t kCatalogObject = 2;
constexpr uint32_t kCatalogBackupObject = 3;
constexpr uint32_t kFirstTableObject = 10;

constexpr uint32_t kPageRoot = 0x1, kPageLeaf = 0x2, kPageParent = 0x4;
constexpr uint16_t kTypeTable = 1, kTypeColumn = 2;
constexpr uint32_t kColumnFixed = 0x1, kColumnTagged = 0x2;
constexpr size_t kFileHeader = 668;
constexpr uint8_t kValueCompressed = 0x02;

bool largePages(const Layout& L) { return L.FormatRevision >= 0x11 && L.PageSize >= 16384; }
size_t pageHeaderSize(const Layout& L) { return largePages(L) ? 80 : 40; }

void put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
void add16(std::string& b, uint16_t v) {
    b.append(2, '\0');
    put16(b, b.size() - 2, v);
}
void add32(std::string& b, uint32_t v) {
    b.append(4, '\0');
    put32(b, b.size() - 4, v);
}
std::string bigEndian32(uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}

// XOR of the little-endian words from byte 4 on, seeded with the signature value.
uint32_t xorChecksum(const std::string& b, size_t end) {
    uint32_t sum = 0x89abcdef;
    for (size_t i = 4; i + 4 <= end; i += 4)
        sum ^= uint32_t(uint8_t(b[i])) | uint32_t(uint8_t(b[i + 1])) << 8 | uint32_t(uint8_t(b[i + 2])) << 16 |
               uint32_t(uint8_t(b[i + 3])) << 24;
    return sum;
}

std::string rootHeader(uint32_t ParentPage) {
    std::string v;
    add32(v, 1);           // initial number of pages
    add32(v, ParentPage);  // father data page of the parent object
    add32(v, 0);           // a single extent: no space tree to read
    add32(v, 0);
    return v;
}

// A tree entry: local key, then the data (a record on leaves, a child page number on branches).
std::string entry(const std::string& Key, const std::string& Data) {
    std::string v;
    add16(v, uint16_t(Key.size()));
    return v + Key + Data;
}

size_t footprint(const std::vector<std::string>& Values, const Layout& L) {
    size_t n = pageHeaderSize(L);
    for (const std::string& v : Values) n += v.size() + 4;
    return n;
}

struct Page {
    uint32_t Number = 0, Object = 0, Flags = 0, Previous = 0, Next = 0;
    std::vector<std::string> Values;  // tag 0 first
};

std::string renderPage(const Page& P, const Layout& L) {
    const uint32_t PageSize = L.PageSize;
    const size_t header = pageHeaderSize(L);
    if (footprint(P.Values, L) > PageSize) throw std::length_error("ESE page overflow");
    std::string b(PageSize, '\0');
    size_t used = 0;
    for (size_t tag = 0; tag < P.Values.size(); ++tag) {
        const std::string& v = P.Values[tag];
        std::copy(v.begin(), v.end(), b.begin() + long(header + used));
        const size_t at = PageSize - 4 * (tag + 1);
        put16(b, at, uint16_t(v.size()));
        put16(b, at + 2, uint16_t(used));
        used += v.size();
    }
    if (largePages(L)) put32(b, 40 + 24, P.Number);  // the extended header's page number
    else put32(b, 4, P.Number);
    put32(b, 8, 1);  // database time of the last change
    put32(b, 16, P.Previous);
    put32(b, 20, P.Next);
    put32(b, 24, P.Object);
    put16(b, 28, uint16_t(PageSize - footprint(P.Values, L)));
    put16(b, 32, uint16_t(used));
    put16(b, 34, uint16_t(P.Values.size()));
    put32(b, 36, P.Flags);
    if (!largePages(L)) put32(b, 0, xorChecksum(b, PageSize));
    return b;
}

// 7-bit packing of ASCII, least significant bits first, behind a header byte that marks text
// which was Unicode before.
std::string compress7(const std::string& Ascii) {
    std::string out(1, '\0');
    uint32_t acc = 0, bits = 0;
    for (char c : Ascii) {
        acc |= uint32_t(uint8_t(c) & 0x7f) << bits;
        bits += 7;
        while (bits >= 8) {
            out += char(acc & 0xff);
            acc >>= 8;
            bits -= 8;
        }
    }
    const uint32_t finalBits = bits ? bits : 8;
    if (bits) out += char(acc & 0xff);
    out[0] = char(0x10 | (finalBits - 1));
    return out;
}

// UTF-16LE text of ASCII characters only, as one byte each; nullopt otherwise.
std::optional<std::string> asciiOf(const std::string& Utf16) {
    if (Utf16.size() % 2) return std::nullopt;
    std::string ascii;
    for (size_t i = 0; i < Utf16.size(); i += 2) {
        if (Utf16[i + 1] != 0 || uint8_t(Utf16[i]) >= 0x80) return std::nullopt;
        ascii += Utf16[i];
    }
    return ascii;
}

// A record: header, fixed values with their null bits, variable values behind their end offsets,
// then the tagged values behind an index of (identifier, offset) pairs.
std::string record(const std::vector<Column>& Columns, const Row& Values, const Layout& L) {
    std::map<uint32_t, std::pair<const Column*, const std::optional<std::string>*>> byId;
    for (size_t i = 0; i < Columns.size(); ++i)
        byId[Columns[i].Id] = {&Columns[i], i < Values.size() ? &Values[i] : nullptr};
    auto present = [](const std::optional<std::string>* v) { return v && v->has_value(); };
    uint32_t lastFixed = 0, lastVariable = 127;
    for (const auto& [id, c] : byId) {
        if (!present(c.second)) continue;
        if (id < 128) lastFixed = std::max(lastFixed, id);
        else if (id < 256) lastVariable = std::max(lastVariable, id);
    }
    std::string fixed, nulls((lastFixed + 7) / 8, '\0');
    for (uint32_t id = 1; id <= lastFixed; ++id) {
        const auto it = byId.find(id);
        if (it == byId.end()) throw std::invalid_argument("fixed columns must be numbered without gaps");
        std::string v = present(it->second.second) ? **it->second.second : std::string();
        if (v.empty()) nulls[(id - 1) / 8] = char(nulls[(id - 1) / 8] | (1 << ((id - 1) % 8)));
        v.resize(it->second.first->Size, '\0');
        fixed += v;
    }
    std::string offsets, variable;
    for (uint32_t id = 128; id <= lastVariable; ++id) {
        const auto it = byId.find(id);
        if (it != byId.end() && present(it->second.second)) {
            variable += **it->second.second;
            add16(offsets, uint16_t(variable.size()));
        } else {
            add16(offsets, uint16_t(variable.size() | 0x8000));
        }
    }
    // Tagged values; one with a flag byte in front says so by bit 0x4000 of its offset, except
    // on large pages, where every value has one.
    struct Tagged {
        uint32_t Id;
        std::string Value;
        bool Flagged;
    };
    std::vector<Tagged> tagged;
    for (const auto& [id, c] : byId) {
        if (id < 256 || !present(c.second)) continue;
        const Column& column = *c.first;
        std::string v = **c.second;
        uint8_t flags = 0;
        const bool text = column.Type == kText || column.Type == kLongText;
        if (L.CompressText && text && column.Codepage == kUnicode && v.size() >= 8) {
            if (const auto ascii = asciiOf(v)) {
                v = compress7(*ascii);
                flags = kValueCompressed;
            }
        }
        const bool flagged = largePages(L) || flags != 0;
        tagged.push_back({id, flagged ? std::string(1, char(flags)) + v : v, flagged});
    }
    std::string index, taggedData;
    for (const Tagged& t : tagged) {
        add16(index, uint16_t(t.Id));
        const uint16_t offset = uint16_t(4 * tagged.size() + taggedData.size());
        add16(index, uint16_t(offset | (t.Flagged && !largePages(L) ? 0x4000 : 0)));
        taggedData += t.Value;
    }
    std::string r;
    r += char(lastFixed);
    r += char(lastVariable);
    add16(r, uint16_t(4 + fixed.size() + nulls.size()));
    return r + fixed + nulls + offsets + variable + index + taggedData;
}

// The catalogue's own columns: seven fixed (object, type, id, column type or first page, space,
// flags, pages or code page) and the name as its first variable column.
std::string catalogRecord(uint32_t Object, uint16_t Type, uint32_t Id, uint32_t TypeOrPage, uint32_t Space,
                          uint32_t Flags, uint32_t PagesOrCodepage, const std::string& Name) {
    std::string fixed;
    add32(fixed, Object);
    add16(fixed, Type);
    add32(fixed, Id);
    add32(fixed, TypeOrPage);
    add32(fixed, Space);
    add32(fixed, Flags);
    add32(fixed, PagesOrCodepage);
    std::string r;
    r += char(7);
    r += char(128);
    add16(r, uint16_t(4 + fixed.size() + 1));
    r += fixed;
    r += '\0';  // no fixed column is null
    add16(r, uint16_t(Name.size()));
    return r + Name;
}

class Writer {
public:
    explicit Writer(const Layout& L) : layout_(L) {}

    uint32_t allocate() {
        if (next_ == kCatalogBackupPage) ++next_;
        return next_++;
    }

    void add(Page P) { pages_[P.Number] = std::move(P); }

    // One B-tree: a root leaf when everything fits, otherwise a root over a chain of leaves.
    void tree(uint32_t Root, uint32_t Object, uint32_t Parent, const std::vector<std::string>& Entries,
              const std::vector<std::string>& Keys) {
        std::vector<std::string> all{rootHeader(Parent)};
        all.insert(all.end(), Entries.begin(), Entries.end());
        if (footprint(all, layout_) <= layout_.PageSize) {
            add({Root, Object, kPageRoot | kPageLeaf, 0, 0, all});
            return;
        }
        std::vector<Page> leaves;
        std::vector<std::string> lastKeys;
        for (size_t i = 0; i < Entries.size(); ++i) {
            if (leaves.empty() || footprint(leaves.back().Values, layout_) + Entries[i].size() + 4 > layout_.PageSize) {
                if (Entries[i].size() + 4 + pageHeaderSize(layout_) + 4 > layout_.PageSize)
                    throw std::length_error("row too large");
                leaves.push_back({allocate(), Object, kPageLeaf, 0, 0, {std::string()}});
                lastKeys.emplace_back();
            }
            leaves.back().Values.push_back(Entries[i]);
            lastKeys.back() = Keys[i];
        }
        std::vector<std::string> branches{rootHeader(Parent)};
        for (size_t i = 0; i < leaves.size(); ++i) {
            if (i > 0) leaves[i].Previous = leaves[i - 1].Number;
            if (i + 1 < leaves.size()) leaves[i].Next = leaves[i + 1].Number;
            std::string child;
            add32(child, leaves[i].Number);
            // The last branch carries no key: it takes everything above the one before it.
            branches.push_back(entry(i + 1 < leaves.size() ? lastKeys[i] : std::string(), child));
        }
        for (Page& leaf : leaves) add(std::move(leaf));
        add({Root, Object, kPageRoot | kPageParent, 0, 0, branches});
    }

    std::string render() const {
        const uint32_t last = pages_.rbegin()->first;
        std::string file(size_t(last + 2) * layout_.PageSize, '\0');
        std::string header(layout_.PageSize, '\0');
        put32(header, 4, 0x89abcdef);
        put32(header, 8, 0x620);
        put32(header, 12, 0);  // a database, not a streaming file
        put32(header, 16, 1);
        put32(header, 24, 0x5645'5841);  // database signature: a random part and a time
        put32(header, 28, 0x1234'5678);
        put32(header, 52, 3);  // shut down cleanly
        put32(header, 212, kFirstTableObject + 64);
        put32(header, 232, layout_.FormatRevision);
        put32(header, 236, layout_.PageSize);
        put32(header, 340, 0x620);
        put32(header, 344, layout_.FormatRevision);
        put32(header, 0, xorChecksum(header, kFileHeader));
        std::copy(header.begin(), header.end(), file.begin());
        std::copy(header.begin(), header.end(), file.begin() + long(layout_.PageSize));
        for (const auto& [number, page] : pages_) {
            const std::string b = renderPage(page, layout_);
            std::copy(b.begin(), b.end(), file.begin() + long(size_t(number + 1) * layout_.PageSize));
        }
        return file;
    }

private:
    Layout layout_;
    uint32_t next_ = kCatalogPage + 1;
    std::map<uint32_t, Page> pages_;
};

}  // namespace

std::string Database(const std::vector<Table>& Tables, const Layout& L) {
    Writer w(L);
    std::vector<std::string> catalog;
    uint32_t object = kFirstTableObject;
    for (const Table& t : Tables) {
        const uint32_t root = w.allocate();
        const std::string tableKey = bigEndian32(object);
        catalog.push_back(entry(tableKey + '\x01' + t.Name,
                                catalogRecord(object, kTypeTable, object, root, 80, 0, 1, t.Name)));
        for (const Column& c : t.Columns) {
            const uint32_t flags = c.Id < 128 ? kColumnFixed : c.Id >= 256 ? kColumnTagged : 0;
            catalog.push_back(entry(tableKey + '\x02' + c.Name, catalogRecord(object, kTypeColumn, c.Id, c.Type,
                                                                              c.Size, flags, c.Codepage, c.Name)));
        }
        std::vector<std::string> rows, keys;
        for (size_t i = 0; i < t.Rows.size(); ++i) {
            keys.push_back(bigEndian32(uint32_t(i + 1)));
            rows.push_back(entry(keys.back(), record(t.Columns, t.Rows[i], L)));
        }
        w.tree(root, object, kDatabasePage, rows, keys);
        ++object;
    }
    std::vector<std::string> catalogWithHeader{rootHeader(kDatabasePage)};
    catalogWithHeader.insert(catalogWithHeader.end(), catalog.begin(), catalog.end());
    if (footprint(catalogWithHeader, L) > L.PageSize) throw std::length_error("catalogue does not fit one page");
    w.add({kDatabasePage, kDatabaseObject, kPageRoot | kPageLeaf, 0, 0, {rootHeader(0)}});
    w.add({kCatalogPage, kCatalogObject, kPageRoot | kPageLeaf, 0, 0, catalogWithHeader});
    w.add({kCatalogBackupPage, kCatalogBackupObject, kPageRoot | kPageLeaf, 0, 0, catalogWithHeader});
    return w.render();
}

std::string Int64(int64_t Value) {
    std::string b;
    add32(b, uint32_t(uint64_t(Value) & 0xffffffffu));
    add32(b, uint32_t(uint64_t(Value) >> 32));
    return b;
}

std::string Int32(int32_t Value) {
    std::string b;
    add32(b, uint32_t(Value));
    return b;
}

std::string Utf16(const std::u16string& Text, bool Terminated) {
    std::string b;
    for (char16_t c : Text) add16(b, uint16_t(c));
    if (Terminated) add16(b, 0);
    return b;
}

std::string Utf16(const std::string& Ascii, bool Terminated) {
    return Utf16(std::u16string(Ascii.begin(), Ascii.end()), Terminated);
}

std::string WebCache(const std::vector<WebContainer>& Containers, const Layout& L) {
    Table list{"Containers",
               {{1, "ContainerId", kLongLong, 8},
                {2, "SetId", kLong, 4},
                {3, "Flags", kLong, 4},
                {256, "Name", kLongText, 0, kUnicode},
                {257, "PartitionId", kLongText, 0, kUnicode},
                {258, "Directory", kLongText, 0, kUnicode}},
               {}};
    std::vector<Table> tables;
    for (const WebContainer& c : Containers) {
        list.Rows.push_back({Int64(c.Id), Int32(0), Int32(0x40), Utf16(c.Name), Utf16(std::string("empty")),
                             c.Directory.empty() ? std::nullopt : std::optional(Utf16(c.Directory))});
        Table entries{"Container_" + std::to_string(c.Id),
                      {{1, "EntryId", kLongLong, 8},
                       {2, "ContainerId", kLongLong, 8},
                       {3, "AccessCount", kLong, 4},
                       {256, "Url", kLongText, 0, kUnicode},
                       {257, "ResponseHeaders", kBinary, 0}},
                      {}};
        int64_t id = 1;
        for (const std::string& url : c.Urls)
            entries.Rows.push_back({Int64(id++), Int64(c.Id), Int32(1), Utf16(url), std::string("HTTP/1.1 200 OK")});
        tables.push_back(std::move(entries));
    }
    tables.insert(tables.begin(), std::move(list));
    return Database(tables, L);
}

}  // namespace vxtest::ese
