#pragma once

namespace talvio {

// Sets how the allocator keeps memory, for the whole process. Call once, before
// other threads start.
// - Its arenas are capped at a few. By default each new thread may get one of
//   its own, and a media player starts several per video: what they freed
//   stayed resident after every player had ended, and grew with each video opened.
// - Blocks of 256 KB and more always come from the system and go back to it
//   when freed. By default the allocator raises that bound after each such
//   block is freed, so a video's frames ended up inside the heap and stayed
//   there after the player closed.
void configureAllocator();

// Gives the pages that the allocator holds free back to the system: after a
// large release, such as a video player's frames and buffers.
void returnFreedMemory();

}  // namespace talvio
