/* The fixed-point arithmetic library: Fixed (16.16) and Fract (2.30)
 * numbers, Short and Long integers, doubles and Comp (a 64-bit integer
 * stored high half first).  No routine reports an error: out-of-range
 * input saturates or wraps.
 *
 * Two paths compute every result: a narrow one in 16-bit words and a wide
 * one in 32- and 64-bit arithmetic.  cpuPath chooses: -1 narrow, +1 wide,
 * 0 until the first call, which then picks one (the HAM.4QE module from
 * the processor flags, the stand-alone libham4q-fixmath the wide path).
 * A program that wants the narrow path sets cpuPath = -1 before its first
 * call.
 *
 * Both paths give the same bits for every argument except in three cases,
 * whose results a caller must not rely on:
 *   - FIXMUL when the product is negative and its quotient by 2^16,
 *     truncated, is a non-zero multiple of 2^32 (the overflow corner);
 *   - LONGHYPOT when a*a + b*b >= 2^62, where either path may give a
 *     different value, negative results included;
 *   - FIXATAN2 when x or y is -2^31 (INT32_MIN), and at (0, 0). */
#ifndef HAM4Q_FIXMATH_H
#define HAM4Q_FIXMATH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FIXMATH_API __attribute__((visibility("default")))

typedef struct Comp {
    int32_t high;
    uint32_t low;
} Comp;

/* -1 narrow (16-bit words), +1 wide (32- and 64-bit), 0 not yet known. */
extern FIXMATH_API int16_t cpuPath;

FIXMATH_API int32_t FIX2FRAC(int32_t x);
FIXMATH_API int32_t FRAC2FIX(int32_t x);
FIXMATH_API int32_t FIX2LONG(int32_t x);
FIXMATH_API int32_t LONG2FIX(int32_t n);
FIXMATH_API double LONG2X(int32_t n);
FIXMATH_API double FIX2X(int32_t x);
FIXMATH_API double FRAC2X(int32_t x);
FIXMATH_API int32_t X2LONG(double x);
FIXMATH_API int32_t X2FIX(double x);
FIXMATH_API int32_t X2FRAC(double x);
FIXMATH_API Comp *NUM2COMP(double x, Comp *result);
FIXMATH_API int16_t FIXROUND(int32_t x);

FIXMATH_API int32_t SHORTMUL(int16_t a, int16_t b);
FIXMATH_API int32_t FIXMUL(int32_t a, int32_t b);
FIXMATH_API int32_t FRACMUL(int32_t a, int32_t b);
FIXMATH_API void LONGMUL(int32_t a, int32_t b, Comp *result);
FIXMATH_API int32_t FIXRATIO(int16_t n, int16_t d);
FIXMATH_API int32_t FIXDIV(int32_t a, int32_t b);
FIXMATH_API int32_t FRACDIV(int32_t a, int32_t b);

FIXMATH_API int32_t LONGSQRT(int32_t n);
FIXMATH_API int32_t FIXSQRT(int32_t x);
FIXMATH_API int32_t FRACSQRT(int32_t x);
FIXMATH_API int32_t LONGHYPOT(int32_t a, int32_t b);
FIXMATH_API int32_t SHORTHYPOT(int16_t a, int16_t b);
FIXMATH_API int32_t FRACSIN(int32_t x);
FIXMATH_API int32_t FRACCOS(int32_t x);
FIXMATH_API int32_t FIXATAN2(int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif

#endif
