/*
 * Installs two callbacks on the recorder, linked by the nonce: it goes out with the ticket and
 * comes back in the finished record to label the upload.
 */
#include "scene/ProvenRuns.h"

#include "game/record/RunRecorder.h"
#include "server/RunProofClient.h"

namespace eggfall {

void ConnectProvenRuns(RunRecorder& recorder) {
  // Captures nothing, so no client or recorder has to outlive the callback.
  recorder.SetTicketSource([]() -> std::optional<RunTicket> {
    RunProofClient* client = RunProofClient::Instance;
    if (!client)
      return std::nullopt;
    std::optional<HeldRunTicket> held = client->TakeTicket();
    if (!held)
      return std::nullopt;
    return RunTicket{held->nonce, held->seed};
  });
  recorder.SetOnRunRecorded([](const RunRecord& record, const std::string& bytes) {
    if (RunProofClient* client = RunProofClient::Instance)
      client->UploadRun(record.nonce, bytes);
  });
}

}  // namespace eggfall
