#include "fake_engine.h"

#include "ham/colour_engine.h"
#include "plugin/export_state.h"
#include "ui/message_boxes.h"

namespace ham4q {

testing::EngineRecord& testing::Engine() {
    static EngineRecord record;
    return record;
}

void AllocCandidateTable() {}
void CensusPixel() {
    testing::Engine().census.push_back(
        {state.column, state.curRed, state.curGreen, state.curBlue, state.heldRed, state.prevCode});
}
void BuildBasePalette() { ++testing::Engine().palettes; }
void BuildNearestTable() { ++testing::Engine().nearestTables; }
void ReleaseCandidateTable() { ++testing::Engine().candidateReleases; }
void EncodePixel() {
    auto& engine = testing::Engine();
    engine.encoded.push_back(
        {state.column, state.curRed, state.curGreen, state.curBlue, state.heldRed, state.prevCode});
    state.code = engine.codeFor ? engine.codeFor(state.column) : 0;
    state.prevCode = state.code;
    if (engine.afterEncode) engine.afterEncode();
}
int ShowErrorMessage(UINT stringId) {
    testing::Engine().messages.push_back(stringId);
    return IDOK;
}

}  // namespace ham4q
