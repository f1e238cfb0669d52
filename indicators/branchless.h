// Choosing between two doubles without a branch: the compiler turns a ?: on data into a jump,
// which a random series mispredicts at every other row. Here the comparison gives a mask of all
// ones or all zeros and the mask picks the bits (SSE2, which every processor running the add-in has).
// The comparisons are those of C++: false when either side is NaN, and true for NotEqual.
#pragma once

#include <emmintrin.h>

namespace branchless {

using Mask = __m128d;

inline Mask Greater(double a, double b) {
    return _mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b));
}
inline Mask Less(double a, double b) {
    return _mm_cmplt_sd(_mm_set_sd(a), _mm_set_sd(b));
}
inline Mask Equal(double a, double b) {
    return _mm_cmpeq_sd(_mm_set_sd(a), _mm_set_sd(b));
}
inline Mask Either(Mask a, Mask b) {
    return _mm_or_pd(a, b);
}
// The mask's choice: `then` where it is set, `otherwise` where not.
inline double Choose(Mask mask, double then, double otherwise) {
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(mask, _mm_set_sd(then)), _mm_andnot_pd(mask, _mm_set_sd(otherwise))));
}

}  // namespace branchless
