#pragma once

#include <cstddef>

// Whether `bytes` bytes at `text` lie in memory of the program's loaded image
// that nothing may write (where the compiler puts string literals): such a
// text stays the same for as long as the program runs, so its address alone
// tells it apart from every other. A text in any other memory (the heap, the
// stack, a static array the program may fill) may be another text at the
// same address later.
bool KvIsLastingText(const void* text, std::size_t bytes);
