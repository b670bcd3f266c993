// libFuzzer harness over the save-file reader: any bytes on disk must be read
// without a crash or sanitizer report, and whatever is accepted must survive
// a save and a second load unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/NrbfString.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "save file fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace eggfall;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The reader as the game runs it: the stream, then the text onto the record.
  GameData record = GameData::ProjectDefaults();
  const GameData before = record;
  std::string text;
  if (NrbfString::Read(bytes, text))
    return 0;
  if (GameDataJson::Apply(text, record)) {
    Check(record == before, "a rejected text changed the record");
    return 0;
  }

  // Accepted: the next save must load back to the same record.
  std::string saved = NrbfString::Write(GameDataJson::Write(record));
  std::string again;
  Check(!NrbfString::Read(saved, again), "own stream not readable");
  GameData back;
  Check(!GameDataJson::Apply(again, back), "own text not readable");
  // Not-a-number speeds are stored as 0; everything else comes back exactly.
  if (record.playerSpeed != record.playerSpeed)
    record.playerSpeed = 0;
  Check(back == record, "save and load changed the record");

  // The JSON text on its own is a second way in for the fuzzer.
  GameData direct;
  (void)GameDataJson::Apply(bytes, direct);
  return 0;
}
