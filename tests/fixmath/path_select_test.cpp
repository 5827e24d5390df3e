// The choice of path from the processor flags, made by the first call of
// a two-path routine.
#include <functional>

#include "fixmath_values.h"
#include "win16/windows.h"

namespace fixmath_test {
namespace {

// Checks how a call into the library turns the processor flags into cpuPath, where 0 means not
// chosen yet, -1 narrow and +1 wide. Flags and cpuPath are state shared by the whole process, so
// each test starts from 0, sets its flags and only then calls a routine.
class FixmathPathSelection : public ::testing::Test {
  protected:
    void SetUp() override { cpuPath = 0; }
    void TearDown() override {
        cpuPath = 0;
        // Puts back 386 enhanced-mode flags, so a test that runs later in this process does not
        // pick its path from a 286 left here.
        SetWinFlags(WF_PMODE | WF_CPU386 | WF_ENHANCED);
    }
};

// The 286 bit alone decides: it gives -1 even with the 386 bit beside it, and its absence gives +1
// even when no flag is set.
TEST_F(FixmathPathSelection, FlagsWithThe286BitSelectTheNarrowPath) {
    const struct {
        DWORD flags;
        int16_t expected;
    } cases[] = {
        {WF_CPU286, -1},
        {WF_PMODE | WF_CPU286 | WF_STANDARD, -1},
        {WF_CPU286 | WF_CPU386, -1},
        {WF_PMODE | WF_CPU386 | WF_ENHANCED, 1},
        {WF_CPU486, 1},
        {WF_PMODE | WF_STANDARD, 1},  // no processor bit at all
        {0, 1},
    };
    for (const auto& c : cases) {
        // A path once chosen stays, so without this reset the -1 of the first row would still
        // stand when the rows expecting +1 run.
        cpuPath = 0;
        SetWinFlags(c.flags);
        FIXMUL(Fix(1.0), Fix(1.0));
        EXPECT_EQ(cpuPath, c.expected) << "flags " << Hex(c.flags) << ": expected cpuPath " << c.expected << ", got "
                                       << cpuPath;
    }
}

TEST_F(FixmathPathSelection, EveryTwoPathRoutineDetectsOnItsFirstCall) {
    Comp comp;
    const struct {
        const char* routine;
        std::function<void()> call;
    } cases[] = {
        {"FIX2FRAC", [] { FIX2FRAC(1); }},
        {"FRAC2FIX", [] { FRAC2FIX(1); }},
        {"LONG2X", [] { LONG2X(1); }},
        {"FIX2X", [] { FIX2X(1); }},
        {"FRAC2X", [] { FRAC2X(1); }},
        {"X2LONG", [] { X2LONG(1.0); }},
        {"X2FIX", [] { X2FIX(1.0); }},
        {"X2FRAC", [] { X2FRAC(1.0); }},
        {"NUM2COMP", [&] { NUM2COMP(1.0, &comp); }},
        {"FIXMUL", [] { FIXMUL(1, 1); }},
        {"FRACMUL", [] { FRACMUL(1, 1); }},
        {"LONGMUL", [&] { LONGMUL(1, 1, &comp); }},
        {"FIXRATIO", [] { FIXRATIO(1, 1); }},
        {"FIXDIV", [] { FIXDIV(1, 1); }},
        {"FRACDIV", [] { FRACDIV(1, 1); }},
        {"LONGSQRT", [] { LONGSQRT(4); }},
        {"FIXSQRT", [] { FIXSQRT(4); }},
        {"FRACSQRT", [] { FRACSQRT(4); }},
        {"LONGHYPOT", [] { LONGHYPOT(3, 4); }},
        {"SHORTHYPOT", [] { SHORTHYPOT(3, 4); }},
        {"FRACSIN", [] { FRACSIN(1); }},
        {"FRACCOS", [] { FRACCOS(1); }},
        {"FIXATAN2", [] { FIXATAN2(1, 1); }},
    };
    // With 286 flags a detection must leave -1, which differs from the 0 set before each call, so
    // a routine that skips detection shows up by name.
    SetWinFlags(WF_PMODE | WF_CPU286 | WF_STANDARD);
    for (const auto& c : cases) {
        cpuPath = 0;
        c.call();
        EXPECT_EQ(cpuPath, -1) << c.routine << " left cpuPath at " << cpuPath;
    }
}

TEST_F(FixmathPathSelection, OnePathRoutinesLeaveThePathUnknown) {
    SetWinFlags(WF_CPU286);
    FIX2LONG(Fix(1.5));
    LONG2FIX(3);
    FIXROUND(Fix(1.5));
    SHORTMUL(3, 4);
    EXPECT_EQ(cpuPath, 0);
}

// The flags change between two calls of the same routine; a second detection would turn cpuPath
// from -1 to +1.
TEST_F(FixmathPathSelection, TheChoiceIsMadeOnce) {
    SetWinFlags(WF_CPU286);
    FIXDIV(Fix(1.0), Fix(3.0));
    SetWinFlags(WF_CPU386 | WF_ENHANCED);
    FIXDIV(Fix(1.0), Fix(3.0));
    EXPECT_EQ(cpuPath, -1);
}

}  // namespace
}  // namespace fixmath_test
