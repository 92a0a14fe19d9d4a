// Files a program makes for itself in a folder and holds while they are open
// (the swap files of the memory manager), and positioned reads and writes.
//
// A folder is resolved once (DOS path rules, files.h) and kept open by its
// descriptor, so that files are then made, removed and swept in it without
// resolving a path again, even after the folder was renamed. A held file is
// made exclusively (an existing file of that name is never opened, emptied or
// written) and carries an exclusive lock (flock) for as long as any process
// has it open, the program's forked children included; the lock goes away
// with the last descriptor, also when the program is killed. A sweep removes
// the files of a kind that no process holds, and never one that is held.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace plat {

struct Folder {
  int fd = -1;
  bool IsOpen() const { return fd >= 0; }
};

// Opens the folder a DOS path names (an empty path is the root). A missing
// one is kDosPathNotFound, a plain file kDosAccessDenied.
DosError FolderOpen(std::string_view dosPath, Folder& d);
void FolderClose(Folder& d);

// Can files be made in the folder? Makes a probe exclusively under the name
// given (or, if a file of that name is there, under a numbered variant of it)
// and removes just that probe again; an existing file is never touched.
bool FolderCanCreate(std::string_view dosPath, std::string_view probeName);

struct HeldFile {
  File file;
  int dirFd = -1;   // the folder it lies in, held open for its removal (shared with the Folder)
  char name[16]{};  // its name in that folder
  bool IsOpen() const { return file.IsOpen(); }
};

// Makes name in the folder, empty, read/write, exclusively and held, readable
// and writable by its owner only: an
// existing entry of that exact name is kDosFileExists and stays as it was.
// A name of more than 15 bytes or with a separator is kDosPathNotFound.
DosError HeldCreate(const Folder& d, std::string_view name, HeldFile& f);
// Whether the folder has an entry of that name in any case of its ASCII
// letters, as a DOS program sees names. The folder's entries are read again
// only when its change time moved since the last reading other than by a
// HeldCreate or HeldRemove here (no path resolved); a change another program
// makes in the same moment as one of ours may then go unseen until the next.
// A folder that cannot be read counts as taken.
bool HeldNameTaken(const Folder& d, std::string_view name);
// False once the file has no name any more (deleted behind the program's back).
bool HeldLinked(const HeldFile& f);
// Removes the file's name from its folder and closes it (also on failure).
DosError HeldRemove(HeldFile& f);
// Closes it and leaves its name alone (for a file whose name is gone already).
void HeldClose(HeldFile& f);

// Removes every regular file of the folder whose name ours() accepts, that
// the program's own user owns and that no process holds. A folder busy with another program's sweep
// or creation for longer than a moment is left alone. Returns the number removed.
int RemoveUnheld(const Folder& d, bool (*ours)(std::string_view name));

}  // namespace plat
