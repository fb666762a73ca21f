#pragma once
// The two kernels written in plain C++, shared by the Run commands and the
// benchmarks so that both time the very same loops.

class CQuorvexDoc;

// Nested loops, rows outer, the index multiplied out and the planes and bounds
// read through the document for every pixel.
void RunBasicKernel(CQuorvexDoc& doc);

// One block copy of the first source into the result, then one pass with two
// pointers in step adding the second source in place.
void RunOptimiseKernel(CQuorvexDoc& doc);
