// Fills the kernel's cache of the mount with the bytes of each large program or library of the
// image as soon as it is opened, so that the program's page faults find them there rather than
// each waiting in turn for a read. A small process of its own does it: told the path of such a
// file, it opens it on the mount and asks the kernel to read all of it ahead, which the server and
// its answerers of reads (read_answers.h) then answer read by read, side by side, while the program
// starts. A fill only saves time: what it cannot open or read is read as the program asks for it.
//
// That process never holds the FUSE device, and no thread of the runtime's own process ever waits
// on the mount: whatever the filler waits for there, a runtime that is killed closes the device
// with its end, the kernel ends the mount's connection and every wait on it, and the filler,
// which ends with the runtime, leaves nothing behind.
//
// Started, stopped and freed on the main thread; told of names and files on the server's thread.
#pragma once

#include <stdint.h>

typedef struct CacheFiller CacheFiller;

// Smaller files take a read or two of the server's: the kernel asks for 128 KiB at a time.
enum { kSmallestFilled = 256 * 1024 };
// The parent that the names of the mount's root folder give: no inode of an image is numbered 0.
enum { kRootFolder = 0 };

// The filler of the mount at `folder`. Started before the
// image is mounted there, while the runtime has no thread but the main one, so that the filler
// holds none of the mount's files. NULL when it cannot start: the mount then does without.
CacheFiller* StartCacheFiller(const char* folder);
// The server has found the entry `name` of the folder `parent` (kRootFolder or an inode's number)
// to be the inode `inode`, a folder
// or a file of kSmallestFilled bytes or more: kept so that the file can be named once it is
// opened. Does nothing without a filler.
void NoteName(CacheFiller* filler, uint32_t parent, uint32_t inode, const char* name);
// Has the filler read the file `inode`, a program or library of kSmallestFilled bytes or more that
// has just been opened, unless it has been asked for before. A file whose path the server has not
// found, or one that comes while the filler is still busy with many, is left to the program's
// reads. Does nothing without a filler, or once it has stopped.
void FillFile(CacheFiller* filler, uint32_t inode);
// Ends the filler and waits for its end. Only while the server still answers: the filler may be
// waiting for one of its answers.
void StopCacheFiller(CacheFiller* filler);
// Frees the filler, stopped first, once the server that tells it of files has stopped too.
void FreeCacheFiller(CacheFiller* filler);
