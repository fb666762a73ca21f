#include "framework/system/system_memory.h"

#include <malloc.h>

namespace framework {

namespace {

// Below a document's planes and a window's pixels, above what a window's
// widgets and strings take one by one.
constexpr int kLargeBlockBytes = 256 * 1024;

}  // namespace

void MapLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

void ReturnFreePages()
{
    // The small blocks of a document's windows are spread over the heap
    // among blocks still in use; only trimming gives their pages back.
    malloc_trim(0);
}

}  // namespace framework
