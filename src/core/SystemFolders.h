#pragma once

#include <QString>

// The application-data folders the program's files live in. On Windows they are the shell's own folders: the
// user's roaming one (%APPDATA%) and the one shared by all users (%ProgramData%), both without any program
// subfolder. Elsewhere they are XDG data directories. Empty when the system cannot tell.
namespace SystemFolders {

// Where the remembered login goes: it follows the user from desktop to desktop on Windows.
QString roamingData();
// Where the AWB label goes. On other systems a folder of the user's own: a shared writable one would let another
// local user plant a link under the label's fixed name.
QString machineData();

// Where the courier journal goes: the user's own folder on this machine, never roamed (%LOCALAPPDATA%\wColvarin on
// Windows, the application's local data folder elsewhere).
QString localData();

} // namespace SystemFolders
