// The library's routines and cpuPath are visible by name in the module.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Loads the built module at run time and looks up each listed name in it; the load is asserted
// first because dlsym with a null handle may search the test program itself, while each lookup is
// only expected, so one run reports every missing name.
TEST(FixmathExports, EveryRoutineAndCpuPathCanBeLookedUpInTheModule) {
    void* module = dlopen(HAM4Q_BUILD_DIR "/HAM.4QE", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << "the module does not load: " << dlerror();
    const char* names[] = {
        "FRACSQRT", "FIX2X",      "FRAC2FIX", "FIXATAN2", "SHORTMUL", "FIXMUL",   "LONGHYPOT",
        "FRACMUL",  "SHORTHYPOT", "LONGSQRT", "FIXRATIO", "FIXSQRT",  "LONG2FIX", "FIX2FRAC",
        "FRACSIN",  "FRACCOS",    "X2FRAC",   "FIX2LONG", "FIXROUND", "FIXDIV",   "FRACDIV",
        "NUM2COMP", "LONGMUL",    "FRAC2X",   "X2LONG",   "LONG2X",   "X2FIX",    "cpuPath",
    };
    for (const char* name : names) EXPECT_NE(dlsym(module, name), nullptr) << name << " is not exported";
    dlclose(module);
}

}  // namespace
