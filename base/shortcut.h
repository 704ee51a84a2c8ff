#pragma once
// The target of a shortcut: a Windows shell link (read by our own reader of the shell-link
// format), a freedesktop desktop entry (the program of Exec, never TryExec; URL for a link entry;
// nothing for an entry marked Hidden) or a symbolic link. A file is read as a shell link by its
// content, as a desktop entry by the name ".desktop" or its "[Desktop Entry]" group. Windows paths in a shell link come back as native paths
// ("C:\Program Files\x" -> "/Program Files/x"); network paths keep their "\\server\share" form.
#include <QByteArray>
#include <QString>

namespace vx::base {

// Empty when LinkFile's name holds "?", "url=", "http" or "ftp" (internet shortcuts are not
// resolved), when the file is no shortcut or cannot be read. With FixProgramFiles, a target that
// does not exist has every "Program Files (x86)" replaced by "Program Files".
QString GetShortcutTarget(const QString& LinkFile, bool FixProgramFiles);

// The target text a shell link holds (the network form preferred), as Windows wrote it; empty
// when the bytes are no shell link or hold no target.
QString ReadShellLinkTarget(const QByteArray& bytes);

// A Windows path as a native one: "X:\" through the drive map (C: is "/"; other letters from
// VELLUMTREX_DRIVE_<letter>, unmapped letters stay as they are), "\" as "/".
QString WindowsPathToNative(const QString& path);

}  // namespace vx::base
