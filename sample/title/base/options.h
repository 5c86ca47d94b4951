// The `key value` lines of game:\sample.txt, with which a test steers the title. The file is
// optional. Each topic asks for its own keys; sample/README.md lists them.
#pragma once

namespace sample {

// Once, before any other thread starts.
void LoadOptions();

// The rest of the key's line, or null without such a line.
const char* Option(const char* key);
float NumberOption(const char* key, float otherwise);

}  // namespace sample
