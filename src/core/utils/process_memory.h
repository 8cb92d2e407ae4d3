#pragma once

namespace talvio {

// Caps the allocator's arenas at a few for the whole process. By default each
// new thread may get one of its own, and a media player starts several per
// video: what they freed stayed resident after every player had ended, and
// grew with each video opened. Call once, before other threads start.
void limitMemoryArenas();

// Gives the pages that the allocator holds free back to the system: after a
// large release, such as a video player's frames and buffers.
void returnFreedMemory();

}  // namespace talvio
