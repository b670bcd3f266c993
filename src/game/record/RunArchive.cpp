#include "game/record/RunArchive.h"

#include <charconv>
#include <cstdio>

#include "platform/gameservices/BackgroundFileWriter.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
constexpr std::size_t kMaxRecordFile = 4u << 20;
}

RunArchive::RunArchive() = default;
RunArchive::~RunArchive() = default;

void RunArchive::SetFolder(const std::string& folder) {
  folder_ = folder;
  nextSlot_ = 0;
  bestScore_.reset();
  if (folder_.empty())
    return;
  std::string text;
  if (!FileSystem::ReadFile(FileSystem::Join(folder_, "next.txt"), text, 64)) {
    int slot = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), slot);
    (void)p;
    if (ec == std::errc() && slot >= 0 && slot < kLastRuns)
      nextSlot_ = slot;
  }
  std::string best;
  RunRecord record;
  // A best file that does not read is replaced by the next run kept.
  if (!FileSystem::ReadFile(BestPath(), best, kMaxRecordFile) && !DecodeRunRecord(best, record))
    bestScore_ = record.claimedScore;
}

std::string RunArchive::BestPath() const {
  return FileSystem::Join(folder_, "best.egrr");
}

std::string RunArchive::LastPath(int slot) const {
  char name[32];
  std::snprintf(name, sizeof name, "last-%02d.egrr", slot + 1);
  return FileSystem::Join(folder_, name);
}

std::optional<std::string> RunArchive::Keep(const RunRecord& record, const std::string& bytes) {
  if (folder_.empty())
    return std::nullopt;
  if (auto error = FileSystem::CreateDirectory(folder_))
    return "runs not kept: " + *error;
  if (!writer_)
    writer_ = std::make_unique<BackgroundFileWriter>();
  writer_->Write(LastPath(nextSlot_), bytes);
  nextSlot_ = (nextSlot_ + 1) % kLastRuns;
  writer_->Write(FileSystem::Join(folder_, "next.txt"), std::to_string(nextSlot_) + "\n");
  if (!bestScore_ || record.claimedScore > *bestScore_) {
    writer_->Write(BestPath(), bytes);
    bestScore_ = record.claimedScore;
  }
  return std::nullopt;
}

void RunArchive::Flush() {
  if (writer_)
    writer_->Flush();
}

std::vector<std::string> RunArchive::TakeErrors() {
  return writer_ ? writer_->TakeErrors() : std::vector<std::string>{};
}

}  // namespace eggfall
