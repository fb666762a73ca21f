#pragma once
// The instructions of the two loops written in the processor's own code, as
// assembler text: the routines run them, and the lab builds the very same
// loops at chosen places within a line. One text, so the two cannot drift.
// (A macro, since inline assembly takes only string literals.) The operands
// are named [d] (destination), [s] (source) and [n] (count: bytes for the byte
// loop, groups of eight for the MMX loop); the loop's head is label 1.

// Per byte: an 8-bit ADD sets the carry flag when the true sum exceeds 255;
// without a carry the sum is stored as it is, with one the byte becomes 255.
#define QUORVEX_BYTE_LOOP    \
    "1:\n\t"                 \
    "movb (%[d]), %%al\n\t"  \
    "addb (%[s]), %%al\n\t"  \
    "jnc 2f\n\t"             \
    "movb $0xFF, %%al\n\t"   \
    "2:\n\t"                 \
    "movb %%al, (%[d])\n\t"  \
    "inc %[s]\n\t"           \
    "inc %[d]\n\t"           \
    "dec %[n]\n\t"           \
    "jnz 1b\n\t"

// Per eight bytes: MOVQ, MOVQ, PADDUSB, MOVQ; EMMS once after the loop so
// that the caller's floating point works again.
#define QUORVEX_MMX_LOOP             \
    "1:\n\t"                         \
    "movq (%[s]), %%mm0\n\t"         \
    "movq (%[d]), %%mm1\n\t"         \
    "paddusb %%mm0, %%mm1\n\t"       \
    "movq %%mm1, (%[d])\n\t"         \
    "add $8, %[s]\n\t"               \
    "add $8, %[d]\n\t"               \
    "dec %[n]\n\t"                   \
    "jnz 1b\n\t"                     \
    "emms\n\t"
