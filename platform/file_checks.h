#pragma once
// What the main program's file checks ask of the system before a file is shredded: may the file
// be opened for reading and writing with nobody else holding it ("no sharing"), is it an active
// swap file, is it a kernel module. Read-only questions, except that an exclusive-open probe may
// clear the read-only, hidden and system attributes for its open and always puts them back.
#include <string>

namespace vx::platform {

struct ExclusiveProbeOptions {
    // Clear the owner's missing write bit, the immutable and append-only flags and the DOS
    // read-only/hidden/system attributes for the open; whatever was changed is restored before
    // the probe returns, whether the open worked or not.
    bool clearAttributes = false;
};

// Opens the existing regular file for reading and writing (no link followed anywhere in the path)
// and asks whether any other descriptor, of this or another process, holds it open. 0 when the
// file is ours alone; otherwise the errno: that of the failed open, EBUSY when someone else holds
// the file open or that cannot be told, EISDIR/EINVAL for what is no regular file. The restore of
// changed attributes failing makes the result EPERM even when the open worked.
int probeExclusiveOpen(const std::string& path, const ExclusiveProbeOptions& options = {});

// Whether the file is one of the swap files the kernel uses now (the list in `swapsFile`,
// /proc/swaps by default), compared by device and inode.
bool isActiveSwapFile(const std::string& path, const std::string& swapsFile = "/proc/swaps");

// Whether the file is an ELF object with a section of that name (".modinfo" marks a kernel
// module). A file that is no ELF object, or whose headers point outside it, has none.
bool elfHasSection(const std::string& path, const std::string& section);

}  // namespace vx::platform
