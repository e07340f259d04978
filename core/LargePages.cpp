#include "core/LargePages.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// The kernel keeps the advice when the buffer grows in place or moves.
void adviseLargePages(const void* data, qsizetype size)
{
#ifdef Q_OS_LINUX
    constexpr quintptr kPage = 4096;
    if (size < (qsizetype(4) << 20))
        return;
    const quintptr begin = (quintptr(data) + kPage - 1) & ~(kPage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}
