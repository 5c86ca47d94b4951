// Folders of the runtime's own in the system's temporary folder.
#pragma once

#include <stdbool.h>
#include <stddef.h>

// Makes a new, private folder whose name is `prefix`, the start of `name` and a random tail, and
// writes its path into `path`. False, once the standard error says why, when it cannot.
bool MakeTempFolder(const char* prefix, const char* name, char* path, size_t size);
// Removes the folder and everything below it, following no link.
void RemoveTree(const char* path);
