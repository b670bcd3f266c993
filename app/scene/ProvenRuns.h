#pragma once

namespace eggfall {

class RunRecorder;

/// Hands the recorder's runs to the game's run proof client: each run's
/// ticket comes from the client's held one (at once; none: a local seed),
/// and each finished record goes to the client to upload. Both look up the
/// live client when they are called, so the connection outlives scene
/// reloads; with no client live, runs are local and nothing is sent.
void ConnectProvenRuns(RunRecorder& recorder);

}  // namespace eggfall
