/* The exported fixed-point arithmetic library: Fixed (16.16) and Fract
 * (2.30) numbers, Short and Long integers, doubles and Comp (a 64-bit
 * integer stored high half first). */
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
