// Unloading a shared library does nothing in a process that preloads this. LeakSanitizer names the
// frames of a library only while it is loaded, and the Vulkan loader unloads the driver and the
// layers before the leak report.
extern "C" int dlclose(void*) { return 0; }
