#pragma once
// The routines written in the processor's own instructions.

#include "framework/objects/types.h"

// pDest[i] = min(255, pDest[i] + pSrc[i]) for the nWidth x nHeight bytes, eight
// at a time with MMX PADDUSB; a count that is not a multiple of 8 has its last
// bytes added one by one. Returns 1.
int AddSaturateMmx(BYTE* pDest, const BYTE* pSrc, int nWidth, int nHeight);

// The same sum one byte at a time: an 8-bit ADD, then a branch on the carry
// flag to store 255 where the sum overflowed. Returns 1.
int AddSaturateAsm(BYTE* pDest, const BYTE* pSrc, int nWidth, int nHeight);

// 1 when the processor reports SSE (CPUID leaf 1, EDX bit 25), else 0.
int IsSseAvailable();
