#pragma once
// The browser-trace exports: overwriting the body of a browser index file that cannot be shredded
// while it is in use, and clearing the browser's typed addresses, form data and protected-storage
// data of the current user in the registry store.
#include <cstdint>
#include <string>

namespace vx::wipe {

constexpr size_t kIndexHeaderBytes = 64;    // kept so the browser still accepts the file
constexpr size_t kIndexWriteBytes = 10000;  // zero bytes per write

// 0 done; -1 the file cannot be opened for writing, is no regular file, cannot be positioned, or
// a write (or making it durable) failed.
int32_t WipeIndexDat(const std::string& path);

// The textual security identifier of a Linux user: "S-1-22-1-<uid>", the identifier authority 22
// of Unix users.
std::string UserSidText(uint32_t uid);

// Each part runs when its flag is greater than 0; best effort, always 0.
int32_t ClearHistory(int32_t typedUrls, int32_t protectedStorage, int32_t intelliForms, int32_t history);

}  // namespace vx::wipe
