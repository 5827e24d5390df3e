// The check that the caller is the module's own host: its signature, then
// four challenge exchanges through the host's private callback.
#include "plugin/export_control.h"
#include "abi/host_agreement.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"
#include "win16/far.h"

namespace ham4q {

std::uint8_t VerifyHost() {
    ExportParamBlock& block = Block();
    if (block.hostSignature != kHostSignature) {
        ShowErrorMessage(BlockUi(), idsForeignHost);
        return 0;
    }
    auto* callback = win16::ResolveProc<HostCallbackProc>(block.hostCallback);
    std::uint8_t verified = 1;
    // Every exchange is made, also after one has failed.
    for (std::size_t i = 0; i < kHostChallenges.size(); ++i) {
        WordPair buffer = kHostChallenges[i];
        win16::FarMapping mapping(buffer);
        callback(1, mapping.address());
        if (buffer.first != kHostAnswers[i].first || buffer.second != kHostAnswers[i].second)
            verified = 0;
    }
    if (verified) return 1;
    ShowErrorMessage(BlockUi(), idsForeignHost);
    return 0;
}

}  // namespace ham4q
