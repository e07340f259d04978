// Fresh memory costs a page fault per 4 KiB page as it is first touched, a large share of reading
// a big list; large pages cost one fault per 2 MiB.
#pragma once

#include <QtGlobal>

// Asks for large pages for a buffer of 4 MiB or more (Linux only; elsewhere nothing).
void adviseLargePages(const void* data, qsizetype size);
