/*
 * Both kernels fill the result plane with the sum of the two source planes, each byte clamped at
 * 255.
 */
#include "portable_kernels.h"

#include <cstring>

#include "core/quorvex_doc.h"

void RunBasicKernel(CQuorvexDoc& doc)
{
    // Deliberately the straightforward shape: this is the benchmark's baseline.
    for (int r = 0; r < doc.m_nHeight; r++) {
        for (int c = 0; c < doc.m_nWidth; c++) {
            const int i = r * doc.m_nWidth + c;
            int s = doc.m_pSrc2[i] + doc.m_pSrc1[i];
            // 200 + 100 is 300 in int and becomes 255; the cast alone would wrap it to 44.
            if (s > 255)
                s = 255;
            doc.m_pDest[i] = static_cast<BYTE>(s);
        }
    }
}

void RunOptimiseKernel(CQuorvexDoc& doc)
{
    BYTE* d = doc.m_pDest;
    const BYTE* p = doc.m_pSrc2;
    const BYTE* const end = doc.m_pSrc2 + doc.m_nSize;
    // The loop reads these bytes back as its first addend.
    std::memcpy(doc.m_pDest, doc.m_pSrc1, static_cast<size_t>(doc.m_nSize));
    while (p < end) {
        int s = *d + *p;
        if (s > 255)
            s = 255;
        *d = static_cast<BYTE>(s);
        ++p;
        ++d;
    }
}
