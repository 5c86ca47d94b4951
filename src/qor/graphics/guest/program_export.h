#pragma once

// Marks a function that only the program defines (target qor_graphics_guest_layout). The program
// exports it, and the dynamic linker binds the plug-in's calls to it when the plug-in is loaded.
// All of these functions are pure and may be called from any thread.
#define QOR_PROGRAM_EXPORT __attribute__((visibility("default")))
