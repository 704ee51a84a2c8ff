// Writes small Extensible Storage Engine databases for tests: the file header and its shadow copy,
// the database root, the catalogue and its backup, and one B-tree a table (a single leaf page, or a
// root over linked leaf pages when the rows need more room). Real readers (libesedb, esedbinfo)
// open them; no writer of the format exists on Linux, so the tests make their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxtest::ese {

// Column types of the format that the tests use.
enum : uint32_t { kLong = 4, kBinary = 9, kText = 10, kLongText = 12, kLongLong = 15 };
constexpr uint32_t kUnicode = 1200;

struct Column {
    // 1..127 fixed, 128..255 variable, 256 and up tagged: the kind follows from the identifier.
    uint32_t Id;
    std::string Name;
    uint32_t Type;
    uint32_t Size = 0;  // bytes of a fixed column
    uint32_t Codepage = 0;
};

// One value a column, in the table's column order; nullopt leaves the column empty.
using Row = std::vector<std::optional<std::string>>;

struct Table {
    std::string Name;
    std::vector<Column> Columns;
    std::vector<Row> Rows;
};

struct Layout {
    uint32_t PageSize = 8192;
    uint32_t FormatRevision = 0x0c;
    // Tagged text of a Unicode column whose characters are all ASCII is stored 7-bit compressed,
    // as the engine does for most addresses of a web cache.
    bool CompressText = false;
};
// The layout of the browsers' own web cache: 32 KiB pages with extended headers, whose every tagged
// value starts with a flag byte, and compressed text. libesedb checks no checksum of such pages;
// they are left zero.
inline Layout BrowserLayout() { return {32768, 0x14, true}; }

// The whole file. Throws std::length_error when a catalogue or a single row does not fit a page.
std::string Database(const std::vector<Table>& Tables, const Layout& Layout = {});

// Encoders for values.
std::string Int64(int64_t Value);
std::string Int32(int32_t Value);
std::string Utf16(const std::u16string& Text, bool Terminated = true);
std::string Utf16(const std::string& Ascii, bool Terminated = true);

// A web cache as the browser keeps it: "Containers" (ContainerId, Name, Directory) and a
// "Container_<id>" table of entries (EntryId, Url) for each container.
struct WebContainer {
    int64_t Id;
    std::string Name, Directory;
    std::vector<std::string> Urls;
};
std::string WebCache(const std::vector<WebContainer>& Containers, const Layout& Layout = {});

}  // namespace vxtest::ese
